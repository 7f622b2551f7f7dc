// Value generators. Noise is built from the raw Mersenne Twister output rather than a standard
// distribution, whose results differ between library implementations, so a seed gives the same
// series everywhere: uniform noise directly, normal noise by the Box-Muller transform.
#include "tools/sensorsim/generators.h"

#include <QStringList>
#include <cmath>
#include <numbers>

namespace vantorel::sensorsim {

namespace {

// Parses a double from the text, and rejects both text that is not a number and any non-finite
// result, so no pattern ever carries NaN or an infinity.
std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A uniform deviate in (0, 1): never 0, whose logarithm Box-Muller takes.
double OpenUnit(std::mt19937& random) {
    // The raw draw runs from 0 to 2^32 - 1, so the half step keeps both ends inside the interval:
    // a draw of 0 gives about 1.16e-10, whose logarithm stays finite.
    return (static_cast<double>(random()) + 0.5) / 4294967296.0;
}

}  // namespace

// The word before the first colon picks the kind, and the number of parts must fit it: 2 for
// const, 3 for ramp, 4 for noise or normal, with an unsigned SEED last. For example, "ramp:1:0.5"
// gives first 1 and second 0.5. Only the SIGMA check fills `why`; every other failure leaves it
// untouched.
std::optional<ValuePattern> ParseValuePattern(const QString& text, QString* why) {
    const QStringList parts = text.split(':');
    ValuePattern pattern;
    if (parts[0] == "const" && parts.size() == 2) {
        pattern.kind = ValuePattern::Kind::Const;
    } else if (parts[0] == "ramp" && parts.size() == 3) {
        pattern.kind = ValuePattern::Kind::Ramp;
    } else if ((parts[0] == "noise" || parts[0] == "normal") && parts.size() == 4) {
        pattern.kind = parts[0] == "noise" ? ValuePattern::Kind::Noise : ValuePattern::Kind::Normal;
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
        // A negative SPREAD is refused. A const pattern has no second part, so it never reaches
        // this check.
        if (!second || (pattern.kind == ValuePattern::Kind::Noise && *second < 0.0)) {
            return std::nullopt;
        }
        if (pattern.kind == ValuePattern::Kind::Normal && !(*second >= kMinNormalSigma)) {
            if (why != nullptr) {
                *why = QStringLiteral(
                           "normal noise needs SIGMA >= 1 (the wire carries tenths; a narrower "
                           "curve puts neighbouring readings on the same tenth): '%1'")
                           .arg(text);
            }
            return std::nullopt;
        }
        pattern.second = *second;
    }
    return pattern;
}

ValueGenerator::ValueGenerator(const ValuePattern& pattern, ProcessChange change)
    : m_spec(pattern), m_change(change), m_random(pattern.seed) {}

// Box-Muller turns two uniform draws into two independent standard deviates. The cosine one is
// returned now and the sine one on the next call, so every second call draws nothing.
double ValueGenerator::normal() {
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    const double radius = std::sqrt(-2.0 * std::log(OpenUnit(m_random)));
    const double angle = 2.0 * std::numbers::pi * OpenUnit(m_random);
    m_spare = radius * std::sin(angle);
    m_hasSpare = true;
    return radius * std::cos(angle);
}

double ValueGenerator::next() {
    // The index counts up for every kind. It is kept as an integer for the exact comparison with
    // the process change, and as a double for the arithmetic.
    const uint64_t number = m_index;
    const auto index = static_cast<double>(m_index++);
    switch (m_spec.kind) {
        case ValuePattern::Kind::Const:
            return m_spec.first;
        case ValuePattern::Kind::Ramp:
            // From the index rather than by adding up steps, so long runs do not drift.
            return m_spec.first + index * m_spec.second;
        case ValuePattern::Kind::Noise: {
            // The unit value lies in [0, 1), so noise:10:0.5 yields values from 9.5 up to just
            // below 10.5.
            const double unit = static_cast<double>(m_random()) / 4294967296.0;  // [0, 1)
            return m_spec.first + m_spec.second * (2.0 * unit - 1.0);
        }
        case ValuePattern::Kind::Normal: {
            double mean = m_spec.first;
            // A negative `after` turns the change off. With after 100, SIGMA 2, shift 1 and drift
            // 5, the reading at index 100 has steps 1 and a mean that is 2 x (1 + 0.005) = 2.01
            // higher.
            if (m_change.after >= 0 && number >= static_cast<uint64_t>(m_change.after)) {
                // From the index rather than by adding up steps, as the ramp.
                const auto steps = static_cast<double>(number - static_cast<uint64_t>(m_change.after) + 1);
                mean += m_spec.second * (m_change.shift + m_change.drift * steps / 1000.0);
            }
            return mean + m_spec.second * normal();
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
    // Here 12.34 becomes 123, 0.04 rounds to 0, any negative value gives 0, and 7000 exceeds the
    // word and is held at 0xFFFF.
    const double tenths = std::round(value * 10.0);
    if (!(tenths > 0.0)) {  // also NaN
        return 0;
    }
    return tenths >= 65535.0 ? 0xFFFF : static_cast<uint16_t>(tenths);
}

}  // namespace vantorel::sensorsim
