/*
 * Builds the station's topic names and the JSON text of its messages by appending to a
 * std::string, with no JSON library and no locale. Local helpers write numbers with std::to_chars
 * and check UTF-8, and JsonObject places keys, commas and braces. Stamped opens each message with
 * the time and the station, and each *Json function then adds its fields and must call Close.
 * IsoClock keeps the date, time and zone text of the current second and rebuilds them only when
 * the second changes.
 */
#include "publish/messages.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantorel::publish {

namespace {

// to_chars without a format gives the shortest text that reads back as the same double, so 1.0 is
// written "1" and 5.08 stays "5.08"; 32 bytes hold the longest such form.
void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no NaN or infinity
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// 24 bytes hold INT64_MIN, which is 20 characters with its sign.
void AppendInt(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads text[0], so `text` must not be empty; AppendJsonString only passes text from a
    // position inside the string.
    const unsigned char c = b(0);
    std::size_t length = 0;
    uint32_t min = 0;
    // C0 and C1 are left out because they only start overlong two-byte forms, and F5..FF because
    // they would encode values above U+10FFFF.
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
    // 0x7F >> length keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07. For E2 82 AC: 2,
    // then (2<<6)|2 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    uint32_t code = c & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (b(i) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF, and
    // UTF-16 surrogates.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Writes one JSON object into `out` field by field; the commas and the braces come by themselves.
class JsonObject {
  public:
    // The brace opens here, and nothing closes it on destruction, so Close must be called once,
    // after the last field.
    explicit JsonObject(std::string& out) : m_out(out) { m_out += '{'; }

    JsonObject& String(const char* key, std::string_view value) {
        Key(key);
        AppendJsonString(m_out, value);
        return *this;
    }
    JsonObject& Int(const char* key, int64_t value) {
        Key(key);
        AppendInt(m_out, value);
        return *this;
    }
    JsonObject& Number(const char* key, double value) {
        Key(key);
        AppendNumber(m_out, value);
        return *this;
    }
    // The number, or null where it is not defined.
    JsonObject& NumberOrNull(const char* key, double value, bool defined) {
        Key(key);
        if (defined) {
            AppendNumber(m_out, value);
        } else {
            m_out += "null";
        }
        return *this;
    }
    JsonObject& Bool(const char* key, bool value) {
        Key(key);
        m_out += value ? "true" : "false";
        return *this;
    }
    JsonObject& OptionalNumber(const char* key, const std::optional<double>& value) {
        // value_or only fills the argument; an empty optional still writes null.
        return NumberOrNull(key, value.value_or(0.0), value.has_value());
    }
    // An array of whole numbers.
    JsonObject& IntArray(const char* key, const std::vector<int>& values) {
        Key(key);
        m_out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            m_out += i > 0 ? "," : "";
            m_out += std::to_string(values[i]);
        }
        m_out += ']';
        return *this;
    }
    // An array of objects, one per item, each written by `write(object, item)`.
    template <typename Item, typename Write>
    JsonObject& Array(const char* key, const std::vector<Item>& items, Write write) {
        Key(key);
        m_out += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) {
                m_out += ',';
            }
            // The element writes into the same string but keeps its own m_first, so its first
            // field has no comma.
            JsonObject element(m_out);
            write(element, items[i]);
            element.Close();
        }
        m_out += ']';
        return *this;
    }
    void Close() { m_out += '}'; }

  private:
    // Keys are copied without escaping, so only plain literal keys belong here.
    void Key(const char* key) {
        if (!m_first) {
            m_out += ',';
        }
        m_first = false;
        m_out += '"';
        m_out += key;
        m_out += "\":";
    }

    std::string& m_out;
    bool m_first = true;
};

// Every message starts with the time and the station.
JsonObject Stamped(std::string& out, std::string_view time, std::string_view station) {
    // Returned by value with m_first already false, so the caller's next field starts with a
    // comma.
    JsonObject o(out);
    o.String("time", time).String("station", station);
    return o;
}

}  // namespace

// Prefix "plant/st1" and slot 3 give "plant/st1/slot/3/reading".
std::string ReadingTopic(const std::string& prefix, int slot) {
    return prefix + "/slot/" + std::to_string(slot) + "/reading";
}

std::string StatusTopic(const std::string& prefix) {
    return prefix + "/status";
}

std::string RunTopic(const std::string& prefix) {
    return prefix + "/run";
}

std::string BandTopic(const std::string& prefix, int slot) {
    return prefix + "/slot/" + std::to_string(slot) + "/band";
}

std::string BandJson(const BandChange& b, std::string_view time, std::string_view station) {
    std::string out;
    JsonObject o = Stamped(out, time, station);
    o.Int("slot", b.slot).String("name", b.name);
    o.Number("set_value", b.setValue).Number("tolerance", b.tolerance);
    o.Number("previous_set_value", b.previousSetValue).Number("previous_tolerance", b.previousTolerance);
    o.Number("lower", b.lower).Number("upper", b.upper).Int("after_seq", static_cast<int64_t>(b.afterSeq));
    o.Close();
    return out;
}

// Continuous leaves the switch to reach the final return, which also serves any value that is not
// an enumerator.
const char* RecordModeText(core::RecordMode mode) {
    switch (mode) {
        case core::RecordMode::Counted:
            return "counted";
        case core::RecordMode::Triggered:
            return "triggered";
        case core::RecordMode::Continuous:
            break;
    }
    return "continuous";  // every other mode runs as continuous interval recording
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
    // Reserving 256 bytes plus the name usually spares the appends from reallocating.
    out.reserve(256 + r.name.size());
    JsonObject o = Stamped(out, time, station);
    o.Int("slot", r.slot).String("name", r.name);
    o.Number("gf", r.gf).Number("pp", r.pp).Number("mean", r.mean).Number("deviation", r.deviation);
    o.Number("percent_out", r.percentOut).Number("lower", r.lower).Number("upper", r.upper);
    o.Bool("in_tolerance", r.inTolerance).Int("seq", static_cast<int64_t>(r.seq));
    // The four capability fields appear only with the option on, and all four are null together
    // while capabilityValid is false.
    if (r.capabilityOn) {
        o.NumberOrNull("cp", r.cp, r.capabilityValid).NumberOrNull("cpk", r.cpk, r.capabilityValid);
        o.NumberOrNull("pp_index", r.ppIndex, r.capabilityValid)
            .NumberOrNull("ppk", r.ppk, r.capabilityValid);
    }
    if (r.chartOn) {
        o.OptionalNumber("cl", r.cl).OptionalNumber("ucl", r.ucl).OptionalNumber("lcl", r.lcl);
        o.OptionalNumber("mr", r.mr).String("rule_set", r.ruleSet);
        std::vector<int> rules;
        // Bit 0 stands for rule 1, so rules 0x05 gives [1,3] and 0 gives [].
        for (int rule = 1; rule <= 8; ++rule) {
            if (((r.rules >> (rule - 1)) & 1U) != 0) {
                rules.push_back(rule);
            }
        }
        o.IntArray("rules", rules);
    }
    o.Close();
    return out;
}

std::string StatusJson(std::string_view state, core::RecordMode mode, std::string_view time,
                       std::string_view station) {
    std::string out;
    JsonObject o = Stamped(out, time, station);
    o.String("state", state);
    // Only the recording state carries a mode.
    if (state == "recording") {
        o.String("mode", RecordModeText(mode));
    }
    o.Close();
    return out;
}

std::string RunJson(const RunInfo& run, std::string_view time, std::string_view station) {
    std::string out;
    JsonObject o = Stamped(out, time, station);
    o.String("mode", RecordModeText(run.mode)).Int("interval", run.interval).Int("values", run.values);
    o.String("config_file", run.configFile);
    o.Array("parameters", run.parameters, [](JsonObject& e, const RunParameter& p) {
        e.Int("number", p.number);
        // The label key is left out for parameters with no label.
        if (!p.label.empty()) {
            e.String("label", p.label);
        }
        e.String("value", p.value);
    });
    o.Array("slots", run.sensors, [](JsonObject& e, const RunSlot& s) {
        e.Int("slot", s.slot).String("name", s.name).Number("set_value", s.setValue);
        e.Number("tolerance", s.tolerance);
    });
    o.Close();
    return out;
}

std::string_view IsoClock::Now() {
    using namespace std::chrono;
    return Format(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string_view IsoClock::Format(int64_t millisSinceEpoch) {
    // Rounds toward minus infinity so that millis stays in 0..999: -1500 ms gives
    // -((1500+999)/1000) = -2 seconds and 500 ms.
    const int64_t floorSeconds =
        millisSinceEpoch >= 0 ? millisSinceEpoch / 1000 : -((-millisSinceEpoch + 999) / 1000);
    const auto seconds = static_cast<std::time_t>(floorSeconds);
    const int millis = static_cast<int>(millisSinceEpoch - floorSeconds * 1000);
    // The cached text is this object's own state, hence one clock per thread.
    if (seconds != m_second) {
        std::tm tm{};
        // localtime_r is the reentrant POSIX call; tm_gmtoff holds the seconds east of UTC.
        localtime_r(&seconds, &tm);
        std::strftime(m_secondText, sizeof(m_secondText), "%Y-%m-%dT%H:%M:%S", &tm);
        const long offset = tm.tm_gmtoff;
        // Zone offsets are below 24 hours.
        const int minutes = static_cast<int>(std::labs(offset) / 60 % (24 * 60));
        std::snprintf(m_zone, sizeof(m_zone), "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
        m_second = seconds;
    }
    // The view points into m_text, so it holds only until the next Now or Format on this clock.
    const int n = std::snprintf(m_text, sizeof(m_text), "%s.%03d%s", m_secondText, millis, m_zone);
    return std::string_view(m_text, static_cast<std::size_t>(n));
}

}  // namespace vantorel::publish
