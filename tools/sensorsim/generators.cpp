// Value generators. Noise is built from the raw Mersenne Twister output rather than a standard
// distribution, whose results differ between library implementations, so a seed gives the same
// series everywhere.
#include "tools/sensorsim/generators.h"

#include <QStringList>
#include <cmath>

namespace vantorel::sensorsim {

namespace {

std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ValuePattern> ParseValuePattern(const QString& text) {
    const QStringList parts = text.split(':');
    ValuePattern pattern;
    if (parts[0] == "const" && parts.size() == 2) {
        pattern.kind = ValuePattern::Kind::Const;
    } else if (parts[0] == "ramp" && parts.size() == 3) {
        pattern.kind = ValuePattern::Kind::Ramp;
    } else if (parts[0] == "noise" && parts.size() == 4) {
        pattern.kind = ValuePattern::Kind::Noise;
        bool ok = false;
        pattern.seed = parts[3].toUInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    const auto first = Number(parts[1]);
    if (!first) {
        return std::nullopt;
    }
    pattern.first = *first;
    if (parts.size() > 2) {
        const auto second = Number(parts[2]);
        if (!second || (pattern.kind == ValuePattern::Kind::Noise && *second < 0.0)) {
            return std::nullopt;
        }
        pattern.second = *second;
    }
    return pattern;
}

ValueGenerator::ValueGenerator(const ValuePattern& pattern) : m_spec(pattern), m_random(pattern.seed) {}

double ValueGenerator::next() {
    const auto index = static_cast<double>(m_index++);
    switch (m_spec.kind) {
        case ValuePattern::Kind::Const:
            return m_spec.first;
        case ValuePattern::Kind::Ramp:
            // From the index rather than by adding up steps, so long runs do not drift.
            return m_spec.first + index * m_spec.second;
        case ValuePattern::Kind::Noise: {
            const double unit = static_cast<double>(m_random()) / 4294967296.0;  // [0, 1)
            return m_spec.first + m_spec.second * (2.0 * unit - 1.0);
        }
    }
    return m_spec.first;
}

std::optional<ChannelPattern> ParseChannelPattern(const QString& text) {
    if (text == "count") {
        return ChannelPattern{true, 0};
    }
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 0xFFFF) {
        return std::nullopt;
    }
    return ChannelPattern{false, static_cast<uint16_t>(value)};
}

uint16_t TenthsWord(double value) {
    const double tenths = std::round(value * 10.0);
    if (!(tenths > 0.0)) {  // also NaN
        return 0;
    }
    return tenths >= 65535.0 ? 0xFFFF : static_cast<uint16_t>(tenths);
}

}  // namespace vantorel::sensorsim
