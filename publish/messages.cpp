#include "publish/messages.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantorel::publish {

namespace {

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no NaN or infinity
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

void Key(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = b(0);
    std::size_t length = 0;
    uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    uint32_t code = c & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (b(i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string ReadingTopic(const std::string& prefix, int slot) {
    return prefix + "/slot/" + std::to_string(slot) + "/reading";
}

std::string StatusTopic(const std::string& prefix) {
    return prefix + "/status";
}

std::string RunTopic(const std::string& prefix) {
    return prefix + "/run";
}

const char* RecordModeText(int mode) {
    switch (mode) {
        case 0:
            return "counted";
        case 2:
            return "triggered";
        default:
            return "continuous";  // every other mode runs as continuous interval recording
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = Utf8Length(text.substr(i)); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

std::string ReadingJson(const Reading& r, std::string_view time, std::string_view station) {
    std::string out;
    out.reserve(256 + r.name.size());
    out += '{';
    Key(out, "time");
    AppendJsonString(out, time);
    out += ',';
    Key(out, "station");
    AppendJsonString(out, station);
    out += ',';
    Key(out, "slot");
    AppendInt(out, r.slot);
    out += ',';
    Key(out, "name");
    AppendJsonString(out, r.name);
    const std::pair<const char*, double> numbers[] = {
        {"gf", r.gf},
        {"pp", r.pp},
        {"mean", r.mean},
        {"deviation", r.deviation},
        {"percent_out", r.percentOut},
        {"lower", r.lower},
        {"upper", r.upper},
    };
    for (const auto& [key, value] : numbers) {
        out += ',';
        Key(out, key);
        AppendNumber(out, value);
    }
    out += ',';
    Key(out, "in_tolerance");
    out += r.inTolerance ? "true" : "false";
    out += ',';
    Key(out, "seq");
    AppendInt(out, static_cast<int64_t>(r.seq));
    if (r.capabilityOn) {
        for (const auto& [key, value] : {std::pair{"cp", r.cp}, std::pair{"cpk", r.cpk}}) {
            out += ',';
            Key(out, key);
            if (r.capabilityValid) {
                AppendNumber(out, value);
            } else {
                out += "null";
            }
        }
    }
    out += '}';
    return out;
}

std::string StatusJson(std::string_view state, int mode, std::string_view time, std::string_view station) {
    std::string out = "{";
    Key(out, "time");
    AppendJsonString(out, time);
    out += ',';
    Key(out, "station");
    AppendJsonString(out, station);
    out += ',';
    Key(out, "state");
    AppendJsonString(out, state);
    if (state == "recording") {
        out += ',';
        Key(out, "mode");
        AppendJsonString(out, RecordModeText(mode));
    }
    out += '}';
    return out;
}

std::string RunJson(const RunInfo& run, std::string_view time, std::string_view station) {
    std::string out = "{";
    Key(out, "time");
    AppendJsonString(out, time);
    out += ',';
    Key(out, "station");
    AppendJsonString(out, station);
    out += ',';
    Key(out, "mode");
    AppendJsonString(out, RecordModeText(run.mode));
    out += ',';
    Key(out, "interval");
    AppendInt(out, run.interval);
    out += ',';
    Key(out, "values");
    AppendInt(out, run.values);
    out += ',';
    Key(out, "config_file");
    AppendJsonString(out, run.configFile);
    out += ',';
    Key(out, "parameters");
    out += '[';
    for (std::size_t i = 0; i < run.parameters.size(); ++i) {
        const RunParameter& p = run.parameters[i];
        out += i ? ",{" : "{";
        Key(out, "number");
        AppendInt(out, p.number);
        if (!p.label.empty()) {
            out += ',';
            Key(out, "label");
            AppendJsonString(out, p.label);
        }
        out += ',';
        Key(out, "value");
        AppendJsonString(out, p.value);
        out += '}';
    }
    out += "],";
    Key(out, "slots");
    out += '[';
    for (std::size_t i = 0; i < run.sensors.size(); ++i) {
        const RunSlot& s = run.sensors[i];
        out += i ? ",{" : "{";
        Key(out, "slot");
        AppendInt(out, s.slot);
        out += ',';
        Key(out, "name");
        AppendJsonString(out, s.name);
        out += ',';
        Key(out, "set_value");
        AppendNumber(out, s.setValue);
        out += ',';
        Key(out, "tolerance");
        AppendNumber(out, s.tolerance);
        out += '}';
    }
    out += "]}";
    return out;
}

std::string_view IsoClock::Now() {
    using namespace std::chrono;
    return Format(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string_view IsoClock::Format(int64_t millisSinceEpoch) {
    const int64_t floorSeconds =
        millisSinceEpoch >= 0 ? millisSinceEpoch / 1000 : -((-millisSinceEpoch + 999) / 1000);
    const auto seconds = static_cast<std::time_t>(floorSeconds);
    const int millis = static_cast<int>(millisSinceEpoch - floorSeconds * 1000);
    if (seconds != m_second) {
        std::tm tm{};
        localtime_r(&seconds, &tm);
        std::strftime(m_secondText, sizeof(m_secondText), "%Y-%m-%dT%H:%M:%S", &tm);
        const long offset = tm.tm_gmtoff;
        // Zone offsets are below 24 hours.
        const int minutes = static_cast<int>(std::labs(offset) / 60 % (24 * 60));
        std::snprintf(m_zone, sizeof(m_zone), "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
        m_second = seconds;
    }
    const int n = std::snprintf(m_text, sizeof(m_text), "%s.%03d%s", m_secondText, millis, m_zone);
    return std::string_view(m_text, static_cast<std::size_t>(n));
}

}  // namespace vantorel::publish
