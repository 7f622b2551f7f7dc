/*
 * Reads, writes and checks the broker settings kept in the [Publish] section of an ini file.
 * ParseBrokerUrl splits a broker URL into a TLS flag, host and port. LoadPublishSettings and
 * SavePublishSettings map the section's keys to PublishSettings, and FoldPublishSettings moves the
 * section once from the older separate file into the station options file, keeping its
 * permissions. ApplyCredentialsFromEnvironment and WithDefaults complete the settings before use,
 * and writes go through WriteSettingsFile, which creates a new file holding a password readable by
 * its owner only.
 */
#include "publish/publish_settings.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "config/inifile/ini_store.h"
#include "config/inifile/ini_update.h"
#include "core/station_files.h"

namespace vantorel::publish {

namespace {

// Key names shared by loading and saving, so a saved file reads back with the same keys.
constexpr const char* kEnabled = "Enabled";
constexpr const char* kUrl = "Broker URL";
constexpr const char* kClientId = "Client ID";
constexpr const char* kUser = "User";
constexpr const char* kPassword = "Password";
constexpr const char* kCaFile = "CA File";
constexpr const char* kTopicPrefix = "Topic Prefix";
constexpr const char* kStationName = "Station Name";
constexpr const char* kQos = "QoS";
constexpr const char* kQueueLimit = "Queue Limit";

// Writes `store` to `path` (atomically, through a temporary file). A file it replaces keeps that
// file's mode. A new file that holds a broker password (`secret`) is created readable by its owner
// only: the temporary file is created under an owner-only mask, so the password is never in a file
// that others could open, not even for a moment. (The mask is the process's; nothing else in the
// station creates files on another thread meanwhile.)
int WriteSettingsFile(const ini::IniStore& store, const std::string& path, bool secret) {
#ifndef _WIN32
    // Only a new file gets the owner-only mask. If exists reports an error it returns false, and
    // that case takes the stricter path.
    std::error_code ec;
    if (secret && !std::filesystem::exists(path, ec)) {
        const mode_t previous = ::umask(077);
        const int written = store.WriteToFile(path);
        ::umask(previous);
        return written;
    }
#else
    (void)secret;
#endif
    return store.WriteToFile(path);
}

// True when any section matching kPublishSection, compared case-insensitively without surrounding
// blanks, has a non-empty Password.
bool HoldsPassword(const ini::IniStore& store) {
    for (const ini::IniSection& section : store.sections()) {
        if (!ini::StrICmpWithoutSurrWhiteSpace(section.name, kPublishSection)) {
            continue;
        }
        for (const ini::IniItem& item : section.items) {
            if (ini::StrICmpWithoutSurrWhiteSpace(item.tag, kPassword) && !item.value.empty()) {
                return true;
            }
        }
    }
    return false;
}

// Notes are joined with "; ": A then B give "A; B". A null target discards them.
void Note(std::string* problems, const std::string& text) {
    if (problems) {
        if (!problems->empty()) {
            *problems += "; ";
        }
        *problems += text;
    }
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string* error) {
    const auto fail = [&](const char* why) -> std::optional<BrokerAddress> {
        if (error) {
            *error = std::string("broker URL \"") + std::string(url) + "\": " + why;
        }
        return std::nullopt;
    };
    BrokerAddress address;
    std::string_view rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
        address.port = 1883;
    } else if (url.rfind("mqtts://", 0) == 0) {
        rest = url.substr(8);
        address.tls = true;
        address.port = 8883;
    } else {
        return fail("must start with mqtt:// or mqtts://");
    }
    // Only one trailing slash is dropped; any other path fails below, because '/' is rejected in
    // the host.
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    std::string_view port;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return fail("unclosed [ in the host");
        }
        address.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return fail("unexpected text after the host");
            }
            port = rest.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = rest.find(':');
        address.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = rest.substr(colon + 1);
            hasPort = true;
        }
    }
    if (address.host.empty()) {
        return fail("no host");
    }
    // Text such as "user@host" is rejected; user and password come from their own settings.
    if (address.host.find_first_of("/@ ") != std::string::npos) {
        return fail("the host holds '/', '@' or a blank");
    }
    if (hasPort) {
        int value = 0;
        // from_chars must consume the whole port: "80x" fails, and so do 0 and 65536.
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            return fail("the port is not a number from 1 to 65535");
        }
        address.port = value;
    }
    return address;
}

// A file that cannot be read gives the defaults with no note. An absent key keeps its default. A
// present but unusable value also keeps the default and adds a note: QoS 2, for instance, notes
// "\"QoS\" must be 0 or 1".
PublishSettings LoadPublishSettings(const std::string& path, std::string* problems) {
    PublishSettings settings;
    ini::IniStore store;
    if (store.ReadFromFile(path) != ini::kSuccess) {
        return settings;  // no file: publishing stays off
    }
    const char* section = kPublishSection;
    int32_t number = 0;
    if (store.GetInt(section, kEnabled, number) == ini::kFound) {
        settings.enabled = number != 0;
    } else if (store.FindItem(section, kEnabled)) {
        Note(problems, "\"Enabled\" is not a number");
    }
    store.GetString(section, kUrl, settings.url);
    store.GetString(section, kClientId, settings.clientId);
    store.GetString(section, kUser, settings.user);
    store.GetString(section, kPassword, settings.password);
    store.GetString(section, kCaFile, settings.caFile);
    store.GetString(section, kTopicPrefix, settings.topicPrefix);
    store.GetString(section, kStationName, settings.stationName);
    // Here GetInt's result alone separates missing from present but bad, so FindItem is not
    // needed.
    const int qosRead = store.GetInt(section, kQos, number);
    if (qosRead == ini::kFound && (number == 0 || number == 1)) {
        settings.qos = number;
    } else if (qosRead != ini::kMissing) {
        Note(problems, "\"QoS\" must be 0 or 1");
    }
    const int limitRead = store.GetInt(section, kQueueLimit, number);
    if (limitRead == ini::kFound && number >= 1) {
        settings.queueLimit = static_cast<std::size_t>(number);
    } else if (limitRead != ini::kMissing) {
        Note(problems, "\"Queue Limit\" must be a number of at least 1");
    }
    return settings;
}

// Returns the path the settings are read from: the station options file, or the old file when the
// move failed. Nothing is moved when the options file cannot be read, already has a [Publish]
// section, or the old file is absent or unreadable.
std::string FoldPublishSettings(const std::string& stationDir, std::string* problem) {
    const std::filesystem::path dir(stationDir);
    const std::string station = (dir / core::kStationOptionsFile).string();
    const std::string old = (dir / core::kOldPublishFile).string();
    std::error_code ec;
    ini::IniStore stationStore;
    const bool stationExists = std::filesystem::exists(station, ec);
    if (stationExists && stationStore.ReadFromFile(station) != ini::kSuccess) {
        return station;  // a damaged options file is reported where the options are loaded
    }
    for (const ini::IniSection& section : stationStore.sections()) {
        if (ini::StrICmpWithoutSurrWhiteSpace(section.name, kPublishSection)) {
            return station;  // already folded in
        }
    }
    ini::IniStore oldStore;
    if (!std::filesystem::exists(old, ec) || oldStore.ReadFromFile(old) != ini::kSuccess) {
        return station;
    }
    for (const ini::IniSection& section : oldStore.sections()) {
        if (!ini::StrICmpWithoutSurrWhiteSpace(section.name, kPublishSection)) {
            continue;
        }
        for (const ini::IniItem& item : section.items) {
            // Each item is copied with its raw value and its quoting, so the values pass through
            // unchanged.
            stationStore.PutRawString(kPublishSection, item.tag, item.value, item.quoted);
        }
    }
    // The settings keep the privacy they had: a new Station.cfg takes Publish.cfg's mode, and an
    // existing one is made no more readable by others than Publish.cfg was before the password
    // moves in. The owner keeps reading and writing it (the station saves its options there).
    using std::filesystem::perms;
    // Example: Publish.cfg at 0600 and Station.cfg at 0644 give 0644 & (0600 | 0700) = 0600. Bits
    // are only ever removed here.
    const perms oldMode = std::filesystem::status(old, ec).permissions() & perms::all;
    // When the old mode cannot be read, no permissions are changed.
    const bool oldModeKnown = !ec;
    if (stationExists && oldModeKnown) {
        const perms stationMode = std::filesystem::status(station, ec).permissions() & perms::all;
        const perms narrowed = stationMode & (oldMode | perms::owner_all);
        if (!ec && narrowed != stationMode) {
            std::filesystem::permissions(station, narrowed, ec);
        }
    }
    // The owner-only creation mask is needed only for a new file that holds a password; an
    // existing file was narrowed above.
    if (const int written =
            WriteSettingsFile(stationStore, station, !stationExists && HoldsPassword(stationStore));
        written != ini::kSuccess) {
        if (problem) {
            *problem = "the publishing settings of " + old + " cannot be moved into " + station + " (code " +
                       std::to_string(written) + "); they are read from " + core::kOldPublishFile;
        }
        return old;
    }
    // A new file then takes the old file's mode plus owner read and write.
    if (!stationExists && oldModeKnown) {
        std::filesystem::permissions(station, oldMode | perms::owner_read | perms::owner_write, ec);
    }
    // A failed rename is not reported. The [Publish] section now in the options file keeps the old
    // file from being folded in again.
    std::filesystem::rename(old, (dir / core::kFoldedPublishFile).string(), ec);
    return station;
}

// StoreForUpdate keeps the file's other sections, and every publishing key is written, empty
// strings included. The owner-only mask applies only when a password is set and the file is new.
int SavePublishSettings(const PublishSettings& s, const std::string& path) {
    // Station.cfg keeps the station options beside [Publish]: they stay as they were. A file that
    // cannot be read is replaced by one holding only the publishing settings.
    ini::IniStore store = ini::StoreForUpdate(path);
    const char* section = kPublishSection;
    store.PutInt(section, kEnabled, s.enabled ? 1 : 0);
    store.PutString(section, kUrl, s.url);
    store.PutString(section, kClientId, s.clientId);
    store.PutString(section, kUser, s.user);
    store.PutString(section, kPassword, s.password);
    store.PutString(section, kCaFile, s.caFile);
    store.PutString(section, kTopicPrefix, s.topicPrefix);
    store.PutString(section, kStationName, s.stationName);
    store.PutInt(section, kQos, s.qos);
    store.PutInt(section, kQueueLimit, static_cast<int32_t>(s.queueLimit));
    return WriteSettingsFile(store, path, !s.password.empty());
}

void ApplyCredentialsFromEnvironment(PublishSettings& settings) {
    // A variable that is set replaces the file's value even when it is empty; an unset one leaves
    // the value as it is.
    if (const char* user = std::getenv(kUserVariable)) {
        settings.user = user;
    }
    if (const char* password = std::getenv(kPasswordVariable)) {
        settings.password = password;
    }
}

// Example: an empty station name with host name "lab-7" gives station "lab-7", client id
// "vantorel-lab-7" and prefix "vantorel/lab-7". '/', '+', '#' and control characters become '_',
// since MQTT topics use them as level separators or wildcards. Trailing slashes are stripped from
// the prefix, so "a/b//" becomes "a/b".
PublishSettings WithDefaults(PublishSettings settings, const std::string& hostName) {
    if (settings.stationName.empty()) {
        settings.stationName = hostName.empty() ? std::string("station") : hostName;
    }
    for (char& c : settings.stationName) {
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    if (settings.clientId.empty()) {
        settings.clientId = "vantorel-" + settings.stationName;
    }
    if (settings.topicPrefix.empty()) {
        settings.topicPrefix = "vantorel/" + settings.stationName;
    }
    while (!settings.topicPrefix.empty() && settings.topicPrefix.back() == '/') {
        settings.topicPrefix.pop_back();
    }
    return settings;
}

}  // namespace vantorel::publish
