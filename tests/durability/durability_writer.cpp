// A writer for the kill -9 harness (kill_writers.sh): it saves one kind of file over and over,
// alternating between two fixed versions, so that a kill at a random moment lands in the middle of
// a save most of the time. First it writes both versions once to REFDIR/a and REFDIR/b, the bytes
// the harness accepts, and prints "ready".
//
//   durability_writer history|config|password PATH REFDIR
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "access/password_file.h"
#include "config/config_file.h"
#include "config/configuration.h"
#include "core/shared_state.h"
#include "sensorlink/address_history.h"

using namespace vantorel;

namespace {

using Saver = bool (*)(const std::string& path, int version);

bool SaveHistory(const std::string& path, int version) {
    std::vector<std::string> history;
    for (int i = 0; i < 10; ++i) {
        history.push_back(version == 0 ? "192.168.0." + std::to_string(i + 10)
                                       : "sensor-" + std::to_string(i) + ".plant.example");
    }
    return sensorlink::SaveAddressHistory(path, history);
}

bool SaveConfig(const std::string& path, int version) {
    config::Configuration cfg;
    for (int n = 1; n <= 8; ++n) {
        cfg.sensor[n].name = (version == 0 ? "Line A " : "Kiln B sensor ") + std::to_string(n);
        cfg.sensor[n].enable = (n + version) % 2;
        cfg.sensor[n].setValue = 5.0 + version + n / 10.0;
        cfg.sensor[n].tolerance = 0.25 * (version + 1);
        cfg.sensor[n].ipAddress = version == 0 ? "127.0.0.1" : "10.1.2." + std::to_string(n);
    }
    for (int p = 1; p <= 10; ++p) {
        cfg.product.enable[p] = version;
        cfg.product.text[p] =
            std::string(static_cast<std::size_t>(20 + 15 * version), static_cast<char>('a' + p));
    }
    cfg.output.directory = version == 0 ? "/srv/data" : "/var/lib/vantorel/output/line-b";
    cfg.record.mode = core::RecordModeFromStored(static_cast<uint16_t>(version * 2));
    cfg.record.values = static_cast<uint16_t>(100 + version);
    auto s = std::make_unique<core::SharedState>();
    s->file_name = path;
    return config::SaveConfigurationFileToDisk(*s, cfg) == 0;
}

// The filler of a password file is random; a fixed seed per version gives fixed bytes to compare.
bool SavePassword(const std::string& path, int version) {
    const std::string text = version == 0 ? access::PasswordFileText("4817302956", access::kStateOff, 11)
                                          : access::PasswordFileText("Line-B shift 3", access::kStateOn, 12);
    return access::WritePasswordFile(path, text).empty();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: durability_writer history|config|password PATH REFDIR\n");
        return 2;
    }
    const std::string kind = argv[1];
    Saver save = kind == "history"    ? SaveHistory
                 : kind == "config"   ? SaveConfig
                 : kind == "password" ? SavePassword
                                      : nullptr;
    if (save == nullptr) {
        std::fprintf(stderr, "durability_writer: unknown kind '%s'\n", argv[1]);
        return 2;
    }
    const std::string path = argv[2];
    const std::string refdir = argv[3];
    if (!save(refdir + "/a", 0) || !save(refdir + "/b", 1) || !save(path, 0)) {
        std::fprintf(stderr, "durability_writer: cannot write the reference files\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int version = 1;; version ^= 1) {
        if (!save(path, version)) {
            std::fprintf(stderr, "durability_writer: a save failed\n");
            return 1;
        }
    }
}
