// The values a simulated sensor reports: GF and PP from a constant, a ramp, reproducible uniform
// or normal noise (normal noise optionally with a process shift or drift after a number of
// readings), and the other channels either fixed or counting up with every data reply.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <random>

namespace vantorel::sensorsim {

// const:V | ramp:START:STEP | noise:MEAN:SPREAD:SEED | normal:MEAN:SIGMA:SEED
struct ValuePattern {
    enum class Kind { Const, Ramp, Noise, Normal };
    Kind kind = Kind::Const;
    double first = 0.0;   // V, START or MEAN
    double second = 0.0;  // STEP, SPREAD or SIGMA
    uint32_t seed = 0;
};

// The smallest SIGMA of normal noise: the wire carries tenths, and a narrower curve would put most
// neighbouring readings on the same tenth.
inline constexpr double kMinNormalSigma = 1.0;

// The pattern of a text; none when it is not one, with the reason in `why` when given.
[[nodiscard]] std::optional<ValuePattern> ParseValuePattern(const QString& text, QString* why = nullptr);

// A change of the process mean of normal noise after `after` readings: from the (after + 1)-th
// reading on the mean is `shift` sigmas higher, and it drifts by `drift` sigmas per 1000 readings,
// one step of it already on that reading.
struct ProcessChange {
    int64_t after = 0;
    double shift = 0.0;
    double drift = 0.0;
    [[nodiscard]] bool none() const { return shift == 0.0 && drift == 0.0; }
};

class ValueGenerator {
  public:
    explicit ValueGenerator(const ValuePattern& pattern, ProcessChange change = {});
    // The value for the next data reply.
    double next();

  private:
    double normal();

    ValuePattern m_spec;
    ProcessChange m_change;
    uint64_t m_index = 0;
    std::mt19937 m_random;
    double m_spare = 0.0;  // Box-Muller makes two deviates at a time
    bool m_hasSpare = false;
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
