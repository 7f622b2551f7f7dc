// libFuzzer target for the INI store: any bytes are read without harm, every getter copes with
// what was read, and any text put as a value comes back unchanged through a written file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/inifile/ini_store.h"

namespace {

using namespace vantorel;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool HasTerminator(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
}

// Everything the reader built must follow the model: trimmed, non-empty names without line ends.
void CheckModel(const ini::IniStore& store) {
    for (const auto& section : store.sections()) {
        Check(!section.name.empty() && section.name.size() <= ini::kMaxLineLength);
        Check(ini::TrimWhiteSpace(section.name) == section.name && !HasTerminator(section.name));
        for (const auto& item : section.items) {
            Check(!item.tag.empty() && ini::TrimWhiteSpace(item.tag) == item.tag && !HasTerminator(item.tag));
            Check(item.tag.find('=') == std::string::npos && !HasTerminator(item.value));
        }
    }
}

// Every getter on the names that were read, and on a few that were not. The buffers are exactly
// as large as stated, so any write past them is caught.
void ExerciseGetters(ini::IniStore& store) {
    std::vector<std::pair<std::string, std::string>> names = {
        {"Sensor 1", "Sensorname"}, {"", ""}, {" ", "x"}};
    std::size_t sections = 0;
    for (const auto& section : store.sections()) {
        if (++sections > 64) {
            break;
        }
        std::size_t items = 0;
        for (const auto& item : section.items) {
            if (++items > 64) {
                break;
            }
            names.emplace_back(section.name, item.tag);
        }
    }
    for (const auto& [section, tag] : names) {
        std::string text;
        const int found = store.GetString(section, tag, text);
        Check(found == ini::kFound || found == ini::kMissing);
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{300}}) {
            std::vector<char> buffer(size);
            Check(store.GetStringIntoBuffer(section, tag, buffer.data(), size) == found);
            if (size > 0) {
                const std::size_t length = strnlen(buffer.data(), size);
                Check(length < size && std::string_view(buffer.data(), length) == text.substr(0, length));
            }
        }
        int32_t number = 0;
        const int intResult = store.GetInt(section, tag, number);
        Check(intResult == ini::kFound || intResult == ini::kMissing || intResult == ini::kNotAnInteger);
        double real = 0.0;
        const int doubleResult = store.GetDouble(section, tag, real);
        Check(doubleResult == ini::kFound || doubleResult == ini::kMissing ||
              doubleResult == ini::kNotANumber);
    }
}

// The input as a text value, and the numbers it converts to, survive a written file.
void CheckRoundTrip(std::string_view bytes) {
    ini::IniStore store;
    Check(store.PutString(" Sensor 1 ", "Sensorname", bytes) == ini::kSuccess);
    int32_t number = 0;
    ini::StrToInt(bytes, number);
    double real = 0.0;
    const bool isReal = ini::StrToDouble(bytes, real) == ini::kFound;
    store.PutInt("Sensor 1", "Int", number);
    store.PutDouble("Sensor 1", "Double", real);
    const std::string file = store.WriteToString();

    ini::IniStore back;
    back.ReadFromBytes(file);
    Check(back.sections().size() == 1 && back.sections()[0].items.size() == 3);
    std::string text;
    Check(back.GetString("sensor 1", "sensorname", text) == ini::kFound && text == bytes);
    int32_t numberBack = 0;
    Check(back.GetInt("Sensor 1", "Int", numberBack) == ini::kFound && numberBack == number);
    double realBack = 0.0;
    const int realResult = back.GetDouble("Sensor 1", "Double", realBack);
    if (isReal) {
        // "%.16g" keeps 16 digits, so the value comes back within a relative step of 1e-15.
        Check(realResult == ini::kFound);
        Check(realBack == real || std::abs(realBack - real) <= 1e-15 * std::abs(real));
    }
    Check(back.WriteToString() == file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ini::IniStore store;
    Check(store.ReadFromBytes(bytes) == ini::kSuccess);
    CheckModel(store);
    ExerciseGetters(store);

    // Reading the written text again gives the same sections.
    ini::IniStore again;
    again.ReadFromBytes(store.WriteToString());
    Check(again.sections().size() == store.sections().size());

    CheckRoundTrip(bytes);
    return 0;
}
