// Reconnecting sensors that drop during a run (an option): a TCP sensor whose conversation is lost,
// or a serial sensor whose device went away (a USB adapter pulled), stays in the run: its status
// shows "reconnecting (n)" and a new connection (or the port opened again on the device of the same
// name) is tried after a pause of 0.5 s that doubles with every failed attempt up to 10 s. Connects do not
// wait in nested event loops, so the windows and every other slot go on while a slot is away. Once the sensor
// is back, triggered recording sends it the start command again; interval recording polls it from the next
// cycle on.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <memory>
#include <string>

#include "station/station.h"

namespace vantorel::recording {

inline constexpr double kFirstReconnectPause = 0.5;
inline constexpr double kLongestReconnectPause = 10.0;

class Reconnector : public QObject {
    Q_OBJECT
  public:
    explicit Reconnector(station::Station& st);
    ~Reconnector() override;

    // The record loop starts: with the option on, lost links are taken over from now on.
    void Begin();
    // The run ends: attempts under way are given up, and a slot still away leaves the run.
    void End();

    // Attempts made for the slot since its conversation was last lost (0 while it is connected).
    [[nodiscard]] int Attempts(int slot) const { return m_slots[slot].attempt; }

  private:
    struct SlotState {
        std::unique_ptr<QTimer> timer;
        int attempt = 0;
        int connectId = -1;  // connect under way, or -1
        double pause = kFirstReconnectPause;
        std::string goneText;  // a serial slot: how its port went
    };

    bool Lost(int slot);
    void Attempt(int slot);
    void Failed(int slot, const std::string& reason);
    void Connected(int slot, int handle);

    station::Station& m_st;
    std::array<SlotState, core::kSlotCount + 1> m_slots;
    bool m_active = false;
};

}  // namespace vantorel::recording
