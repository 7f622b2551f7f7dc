/*
 * Keeps the Modbus register image in one array of 16-bit words and serves reads from it. The
 * setters and Put write station and slot values into that array through PutU32 and PutFloat, which
 * split each 32-bit value over two registers in the map's word order. Counter reads such a pair
 * back in the same order. StartRun clears the cycle count and every slot's values, counter and
 * time, and the constructor calls it, so a new map already holds NaN values. Reads check the
 * requested range before copying anything.
 */
#include "plant/register_map.h"

#include <bit>
#include <cmath>
#include <limits>

namespace vantorel::plant {

RegisterMap::RegisterMap(WordOrder order) : m_order(order) {
    StartRun();
}

void RegisterMap::StartRun() {
    PutU32(kRegCycles, 0);
    // Slots count from 1: slot n's block starts at 100 * n, so a slot 0 would overlap the station
    // block.
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const int base = kSlotStride * n;
        // Steps by two over the seven float32 pairs at offsets 0, 2, ..., 12.
        for (int r = kRegGf; r <= kRegTolerance; r += 2) {
            PutFloat(base + r, std::numeric_limits<double>::quiet_NaN());
        }
        m_regs[base + kRegJudgement] = 0;
        PutU32(base + kRegCounter, 0);
        PutU32(base + kRegTimeSeconds, 0);
        m_regs[base + kRegTimeMillis] = 0;
        // Indexed by slot number; element 0 is never used.
        m_inTolerance[n] = false;
    }
}

void RegisterMap::SetRunState(core::RunState state, core::RecordMode mode) {
    m_regs[kRegRunState] = static_cast<uint16_t>(state);
    m_regs[kRegRecordMode] = static_cast<uint16_t>(mode);
}

void RegisterMap::SetCycles(uint32_t cycles) {
    PutU32(kRegCycles, cycles);
}

void RegisterMap::SetHeartbeat(uint32_t beats) {
    PutU32(kRegHeartbeat, beats);
}

void RegisterMap::SetSlotState(int slot, SlotState state) {
    // A slot outside 1..kSlotCount is ignored without any error.
    if (slot >= 1 && slot <= core::kSlotCount) {
        m_regs[kSlotStride * slot + kRegSlotState] = static_cast<uint16_t>(state);
    }
}

void RegisterMap::Put(const recording::Reading& r) {
    if (r.slot < 1 || r.slot > core::kSlotCount) {
        return;
    }
    const int base = kSlotStride * r.slot;
    PutFloat(base + kRegGf, r.gf);
    PutFloat(base + kRegPp, r.pp);
    PutFloat(base + kRegMean, r.mean);
    PutFloat(base + kRegDeviation, r.deviation);
    PutFloat(base + kRegPercentOut, r.percentOut);
    PutFloat(base + kRegSetValue, r.setValue);
    PutFloat(base + kRegTolerance, r.tolerance);
    m_regs[base + kRegJudgement] = r.inTolerance ? 1 : 0;
    // Counter reads the pair back in the map's word order, so the increment is right for either
    // order; 0xFFFFFFFF goes to 0.
    PutU32(base + kRegCounter, Counter(r.slot) + 1);  // wraps at 2^32
    // A time before 1970 or after 2106 cannot be said in a uint32: it stays 0 rather than wrong.
    const int64_t seconds = r.timeMs >= 0 ? r.timeMs / 1000 : -1;
    PutU32(base + kRegTimeSeconds, seconds >= 0 && seconds <= std::numeric_limits<uint32_t>::max()
                                       ? static_cast<uint32_t>(seconds)
                                       : 0);
    // For example, timeMs 5250 gives 5 in the seconds pair and 250 here; a negative time gives 0
    // in both.
    m_regs[base + kRegTimeMillis] = static_cast<uint16_t>(r.timeMs >= 0 ? r.timeMs % 1000 : 0);
    m_inTolerance[r.slot] = r.inTolerance;
}

bool RegisterMap::Mapped(int address) {
    // The station block is addresses 0 to 5; 6 to 99 fall to slot 0 below and are rejected.
    if (address >= 0 && address < kStationRegisters) {
        return true;
    }
    // For example, 217 is slot 2 at offset 17 (mapped) and 221 is offset 21 (not mapped). Negative
    // addresses give slot 0 or less and are rejected. Every mapped address lies inside m_regs.
    const int slot = address / kSlotStride;
    return slot >= 1 && slot <= core::kSlotCount && address % kSlotStride < kSlotRegisters;
}

uint32_t RegisterMap::Counter(int slot) const {
    // The slot must be in 1..kSlotCount; there is no range check here.
    const int a = kSlotStride * slot + kRegCounter;
    const uint16_t first = m_regs[a];
    const uint16_t second = m_regs[a + 1];
    return m_order == WordOrder::HighFirst ? (uint32_t{first} << 16) | second
                                           : (uint32_t{second} << 16) | first;
}

uint8_t RegisterMap::ReadInputRegisters(int address, int count, uint16_t* out) const {
    // The whole range is checked before any copy, so a rejected read leaves `out` as it was; a
    // count of 0 or less returns 0.
    for (int i = 0; i < count; ++i) {
        if (!Mapped(address + i)) {
            return kIllegalDataAddress;
        }
    }
    for (int i = 0; i < count; ++i) {
        out[i] = m_regs[address + i];
    }
    return 0;
}

uint8_t RegisterMap::ReadDiscreteInputs(int address, int count, bool* out) const {
    // Zero-based: input i is slot i + 1, so the valid range ends at kSlotCount.
    if (address < 0 || count < 0 || address + count > core::kSlotCount) {
        return kIllegalDataAddress;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = m_inTolerance[address + i + 1];
    }
    return 0;
}

uint8_t RegisterMap::ReadCoils(int address, int count, bool* out) const {
    // Coils 0 to 3 are accepted, and each one reads false.
    if (address < 0 || count < 0 || address + count > kCoilCount) {
        return kIllegalDataAddress;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = false;
    }
    return 0;
}

// For example, 0x12345678 with HighFirst stores 0x1234 then 0x5678; LowFirst stores them the other
// way round.
void RegisterMap::PutU32(int address, uint32_t value) {
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value & 0xFFFF);
    m_regs[address] = m_order == WordOrder::HighFirst ? high : low;
    m_regs[address + 1] = m_order == WordOrder::HighFirst ? low : high;
}

void RegisterMap::PutFloat(int address, double value) {
    // The double is narrowed to float first; a value beyond float range becomes infinity, and NaN
    // stays NaN.
    PutU32(address, std::bit_cast<uint32_t>(static_cast<float>(value)));
}

}  // namespace vantorel::plant
