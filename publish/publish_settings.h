// Settings of broker publishing: where to (broker URL, TLS), as whom (client id, user, password),
// under which topics, with which QoS and how many messages may wait while the broker is away.
// They live in "Publish.cfg" (the configuration file syntax, section "Publish"), apart from the
// configuration files, which keep exactly the sections they have. Publishing is off by default.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::publish {

inline constexpr const char* kPublishSection = "Publish";
// Environment variables that give the broker credentials without writing them into a file.
inline constexpr const char* kUserVariable = "VANTOREL_MQTT_USER";
inline constexpr const char* kPasswordVariable = "VANTOREL_MQTT_PASSWORD";
inline constexpr std::size_t kDefaultQueueLimit = 100000;

struct PublishSettings {
    bool enabled = false;
    std::string url;       // mqtt://host[:port] or mqtts://host[:port]
    std::string clientId;  // empty: "vantorel-<station name>"
    std::string user;
    std::string password;     // never printed
    std::string caFile;       // certificate authorities for mqtts://; empty: the system's
    std::string topicPrefix;  // empty: "vantorel/<station name>"
    std::string stationName;  // empty: the host name
    int qos = 1;              // 0 or 1
    std::size_t queueLimit = kDefaultQueueLimit;
};

struct BrokerAddress {
    bool tls = false;
    std::string host;
    int port = 0;
};

// mqtt://host[:port] (port 1883) or mqtts://host[:port] (port 8883); an IPv6 host in brackets.
// nullopt and the reason in `error` for anything else.
[[nodiscard]] std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string* error);

// Reads the settings from a "Publish.cfg". A missing file gives the defaults (publishing off) and
// no problem; items that do not convert keep their defaults and are named in `problems`.
[[nodiscard]] PublishSettings LoadPublishSettings(const std::string& path, std::string* problems);
// Writes every setting to the [Publish] section of `path` through the INI store (atomically),
// keeping the file's other sections and items. The INI store's result code.
int SavePublishSettings(const PublishSettings& settings, const std::string& path);

// The station keeps its publishing settings as the [Publish] section of "Station.cfg", beside its
// other options. A station directory that still holds a "Publish.cfg" of its own has it folded in
// once: its [Publish] section is copied into Station.cfg (written atomically), and the old file is
// renamed to "Publish.cfg.folded" so it is not read again. Returns the file to read the settings
// from: Station.cfg, or Publish.cfg when the fold could not be written (then `problem` says why).
[[nodiscard]] std::string FoldPublishSettings(const std::string& stationDir, std::string* problem);

// User and password from the environment, where set, take the place of the file's.
void ApplyCredentialsFromEnvironment(PublishSettings& settings);

// The station name, client id and topic prefix with their defaults filled in. The station name
// becomes one topic level: '/', '+', '#' and control characters in it are replaced by '_'.
[[nodiscard]] PublishSettings WithDefaults(PublishSettings settings, const std::string& hostName);

}  // namespace vantorel::publish
