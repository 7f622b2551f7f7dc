/*
 * Reads and writes the [Modbus] section through the INI store, and parses the ADDRESS:PORT text
 * given on the command line. LoadModbusSettings starts from the defaults and takes each item only
 * when it converts. It notes each rejected item in `problems`, joined with "; ".
 * SaveModbusSettings writes every field back and stops at the first store error. ParseListen
 * changes the settings only when both address and port convert.
 */
#include "plant/plant_settings.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <charconv>

#include "config/inifile/ini_store.h"
#include "config/inifile/ini_update.h"

namespace vantorel::plant {

namespace {

// Joins notes with "; "; a null `problems` discards them.
void Note(std::string* problems, const std::string& text) {
    if (problems) {
        if (!problems->empty()) {
            *problems += "; ";
        }
        *problems += text;
    }
}

// The whole text must be a decimal number from 0 to 65535. from_chars takes no leading '+' or
// spaces, and the end check rejects trailing text, so "80x" and an empty text both fail.
bool ParsePort(const std::string& text, int& port) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) {
        return false;
    }
    port = value;
    return true;
}

// Reads an item that must be a whole number from `low` to `high`.
void ReadNumber(ini::IniStore& store, const char* tag, int low, int high, int& value, std::string* problems) {
    int32_t number = 0;
    const int read = store.GetInt(kModbusSection, tag, number);
    if (read == ini::kFound && number >= low && number <= high) {
        value = number;
    } else if (read != ini::kMissing || store.FindItem(kModbusSection, tag)) {
        Note(problems, "\"" + std::string(tag) + "\" must be a number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    }
}

}  // namespace

ModbusSettings LoadModbusSettings(const std::string& path, std::string* problems) {
    ModbusSettings settings;
    ini::IniStore store;
    // An unreadable file gives the defaults and notes nothing.
    if (store.ReadFromFile(path) != ini::kSuccess) {
        return settings;
    }
    int enabled = 0;
    ReadNumber(store, "Enabled", 0, 1, enabled, problems);
    // Only 1 turns the server on; a rejected value leaves it off.
    settings.enabled = enabled == 1;
    std::string address;
    if (store.GetString(kModbusSection, "Listen Address", address) == ini::kFound) {
        // Only a literal IP address is kept; a host name is noted and the default stays.
        if (QHostAddress().setAddress(QString::fromStdString(address))) {
            settings.listenAddress = address;
        } else {
            Note(problems, "\"Listen Address\" \"" + address + "\" is not an IP address");
        }
    }
    // 0 takes any free port, said at start (as the recorder's --modbus-listen ADDRESS:0).
    ReadNumber(store, "Port", 0, 65535, settings.port, problems);
    int order = 0;
    ReadNumber(store, "Word Order", 0, 1, order, problems);
    // 1 means low word first; any other value, including a rejected one, means high first.
    settings.wordOrder = order == 1 ? WordOrder::LowFirst : WordOrder::HighFirst;
    ReadNumber(store, "Max Clients", 1, 1000, settings.maxClients, problems);
    int allow = 0;
    ReadNumber(store, "Allow Control", 0, 1, allow, problems);
    settings.allowControl = allow == 1;
    std::string clients;
    if (store.GetString(kModbusSection, "Control Clients", clients) == ini::kFound) {
        for (const QString& part : QString::fromStdString(clients).split(',', Qt::SkipEmptyParts)) {
            const QString client = part.trimmed();
            // A part of only spaces is empty once trimmed.
            if (client.isEmpty()) {
                continue;
            }
            if (QHostAddress().setAddress(client)) {
                settings.controlClients.push_back(client.toStdString());
            } else {
                Note(problems, "\"Control Clients\": \"" + client.toStdString() + "\" is not an IP address");
            }
        }
    }
    return settings;
}

int SaveModbusSettings(const ModbusSettings& m, const std::string& path) {
    ini::IniStore store = ini::StoreForUpdate(path);
    const char* section = kModbusSection;
    std::string clients;
    // Joined with "," so that LoadModbusSettings splits it back into the same list.
    for (const std::string& client : m.controlClients) {
        clients += (clients.empty() ? "" : ",") + client;
    }
    // Every Put runs as the list is built, before the loop checks any result. The loop returns the
    // first failure, and the file is written only when all succeeded.
    for (const int put :
         {store.PutInt(section, "Enabled", m.enabled ? 1 : 0),
          store.PutString(section, "Listen Address", m.listenAddress), store.PutInt(section, "Port", m.port),
          store.PutInt(section, "Word Order", m.wordOrder == WordOrder::LowFirst ? 1 : 0),
          store.PutInt(section, "Max Clients", m.maxClients),
          store.PutInt(section, "Allow Control", m.allowControl ? 1 : 0),
          store.PutString(section, "Control Clients", clients)}) {
        if (put != ini::kSuccess) {
            return put;
        }
    }
    return store.WriteToFile(path);
}

// `settings` stays untouched on any failure.
bool ParseListen(const std::string& text, ModbusSettings& settings, std::string* error) {
    const auto fail = [&](const char* why) {
        if (error) {
            *error = "\"" + text + "\": " + why;
        }
        return false;
    };
    std::string host;
    std::string port;
    // The bracket form is needed for IPv6: "[::1]:1502" gives host "::1" and port "1502".
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string::npos) {
            return fail("expected [ADDRESS]:PORT");
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon) {
            return fail("expected ADDRESS:PORT");
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (!QHostAddress().setAddress(QString::fromStdString(host))) {
        return fail("the address is not an IP address");
    }
    int number = 0;
    if (!ParsePort(port, number)) {
        return fail("the port is not a number from 0 to 65535");
    }
    settings.listenAddress = host;
    settings.port = number;
    // A listen address given this way also turns the server on.
    settings.enabled = true;
    return true;
}

}  // namespace vantorel::plant
