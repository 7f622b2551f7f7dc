// How a slot reaches its sensor and how a run records. The configuration file stores both as
// numbers; they become these types where the file is read and numbers again where it is written.
#pragma once

#include <cstdint>

namespace vantorel::core {

// A stored protocol number the station does not know is kept as it was read (the enum's
// underlying type holds it): such a slot has no link ("No link: protocol N"), and a save writes the
// number back unchanged.
enum class Protocol : uint16_t { Rs232 = 0, Tcp = 1 };

// The file's number for a mode above 2 is replaced by continuous recording when a file is loaded,
// so a run only ever sees these three.
enum class RecordMode : uint16_t { Counted = 0, Continuous = 1, Triggered = 2 };

[[nodiscard]] constexpr Protocol ProtocolFromStored(uint16_t stored) {
    return static_cast<Protocol>(stored);
}
[[nodiscard]] constexpr RecordMode RecordModeFromStored(uint16_t stored) {
    return static_cast<RecordMode>(stored);
}
[[nodiscard]] constexpr uint16_t Stored(Protocol p) {
    return static_cast<uint16_t>(p);
}
[[nodiscard]] constexpr uint16_t Stored(RecordMode m) {
    return static_cast<uint16_t>(m);
}

[[nodiscard]] constexpr bool IsKnown(Protocol p) {
    return p == Protocol::Rs232 || p == Protocol::Tcp;
}
[[nodiscard]] constexpr bool IsKnown(RecordMode m) {
    return m == RecordMode::Counted || m == RecordMode::Continuous || m == RecordMode::Triggered;
}

}  // namespace vantorel::core
