// The register map the station serves over Modbus: a station block of input registers at address 0
// and one block per slot at 100 * slot, the slots' judgements as discrete inputs. The map is fixed:
// registers are only ever added after the ones there are, never moved, since PLC programs address
// them by number. 32-bit values take two registers, the high word first unless the word order says
// otherwise; floats are IEEE-754 float32.
#pragma once

#include <array>
#include <cstdint>

#include "core/shared_state.h"
#include "core/station_view.h"
#include "recording/reading.h"

namespace vantorel::plant {

// Modbus exception codes the map and the server answer with.
inline constexpr uint8_t kIllegalFunction = 0x01;
inline constexpr uint8_t kIllegalDataAddress = 0x02;
inline constexpr uint8_t kIllegalDataValue = 0x03;
inline constexpr uint8_t kServerFailure = 0x04;

// Station block.
inline constexpr int kRegRunState = 0;
inline constexpr int kRegRecordMode = 1;
inline constexpr int kRegCycles = 2;     // uint32
inline constexpr int kRegHeartbeat = 4;  // uint32
inline constexpr int kStationRegisters = 6;

// Slot block, at kSlotStride * slot.
inline constexpr int kSlotStride = 100;
inline constexpr int kRegGf = 0;  // float32 each, to kRegTolerance
inline constexpr int kRegPp = 2;
inline constexpr int kRegMean = 4;
inline constexpr int kRegDeviation = 6;
inline constexpr int kRegPercentOut = 8;
inline constexpr int kRegSetValue = 10;
inline constexpr int kRegTolerance = 12;
inline constexpr int kRegJudgement = 14;
inline constexpr int kRegCounter = 15;  // uint32
inline constexpr int kRegSlotState = 17;
inline constexpr int kRegTimeSeconds = 18;  // uint32
inline constexpr int kRegTimeMillis = 20;
inline constexpr int kSlotRegisters = 21;

// Coils 0-3: Start, Pause, Continue, Stop.
inline constexpr int kCoilCount = 4;

enum class SlotState : uint16_t {
    NotInRun = 0,
    Recording = 1,
    NoData = 2,
    Reconnecting = 3,
    Gone = 4,
    OutOfControl = 5,
};

enum class WordOrder { HighFirst = 0, LowFirst = 1 };

class RegisterMap {
  public:
    explicit RegisterMap(WordOrder order = WordOrder::HighFirst);

    // A Start: the cycle count, every slot's counter and values start again (NaN, 0).
    void StartRun();
    void SetRunState(core::RunState state, core::RecordMode mode);
    void SetCycles(uint32_t cycles);
    void SetHeartbeat(uint32_t beats);
    void SetSlotState(int slot, SlotState state);
    // The latest Reading of its slot: values, judgement, time; the slot's counter goes up by one.
    void Put(const recording::Reading& reading);

    // Fills `out` with `count` input registers from `address`: 0, or the exception code when a
    // register of the range is not in the map.
    uint8_t ReadInputRegisters(int address, int count, uint16_t* out) const;
    // Discrete input n - 1: slot n's latest reading in tolerance.
    uint8_t ReadDiscreteInputs(int address, int count, bool* out) const;
    // Coils read 0.
    uint8_t ReadCoils(int address, int count, bool* out) const;

    [[nodiscard]] static bool Mapped(int address);
    [[nodiscard]] uint32_t Counter(int slot) const;

  private:
    void PutU32(int address, uint32_t value);
    void PutFloat(int address, double value);

    WordOrder m_order;
    // Every register up to the last slot's block; what is not Mapped() is never served.
    std::array<uint16_t, kSlotStride * core::kSlotCount + kSlotRegisters> m_regs{};
    std::array<bool, core::kSlotCount + 1> m_inTolerance{};
};

}  // namespace vantorel::plant
