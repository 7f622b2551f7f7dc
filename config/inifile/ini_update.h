// Saving one feature's section into a file that other features share (Station.cfg): the store is
// the file as it stands, so that a save keeps every section and item it does not own.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "config/inifile/ini_store.h"

namespace vantorel::ini {

// The store of `path` to put a section into before writing it back: the file's content, or an
// empty store when the file is missing or cannot be read (the save then replaces it with a file
// holding only what is put).
[[nodiscard]] inline IniStore StoreForUpdate(const std::string& path) {
    IniStore store;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && store.ReadFromFile(path) != kSuccess) {
        store = IniStore();
    }
    return store;
}

}  // namespace vantorel::ini
