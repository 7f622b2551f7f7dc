// The values a simulated sensor reports: GF and PP from a constant, a ramp or reproducible noise,
// and the other channels either fixed or counting up with every data reply.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <random>

namespace vantorel::sensorsim {

// const:V | ramp:START:STEP | noise:MEAN:SPREAD:SEED
struct ValuePattern {
    enum class Kind { Const, Ramp, Noise };
    Kind kind = Kind::Const;
    double first = 0.0;   // V, START or MEAN
    double second = 0.0;  // STEP or SPREAD
    uint32_t seed = 0;
};

[[nodiscard]] std::optional<ValuePattern> ParseValuePattern(const QString& text);

class ValueGenerator {
  public:
    explicit ValueGenerator(const ValuePattern& pattern);
    // The value for the next data reply.
    double next();

  private:
    ValuePattern m_spec;
    uint64_t m_index = 0;
    std::mt19937 m_random;
};

// A number N (every channel N) or "count" (every channel equal to the data reply's index).
struct ChannelPattern {
    bool counting = false;
    uint16_t value = 0;
};

[[nodiscard]] std::optional<ChannelPattern> ParseChannelPattern(const QString& text);

// A displayed value as carried on the wire: value x 10, rounded, clamped to 0..65535.
[[nodiscard]] uint16_t TenthsWord(double value);

}  // namespace vantorel::sensorsim
