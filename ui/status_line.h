// The main window's status line: the run state, the record mode and the cycle count.
#pragma once

#include <QString>
#include <cstdint>

#include "core/station_view.h"

class QLabel;
class QStatusBar;

namespace vantorel::ui {

class StatusLine {
  public:
    explicit StatusLine(QStatusBar* bar);
    // `valuesToRecord` is the cycle count a counted recording ends at.
    void Show(const core::RunStatus& status, uint16_t valuesToRecord);
    [[nodiscard]] QString Text() const;

  private:
    QLabel* m_state;
    QLabel* m_mode;
    QLabel* m_cycles;
};

[[nodiscard]] const char* RunStateName(core::RunState state);
[[nodiscard]] const char* RecordModeName(uint16_t mode);

}  // namespace vantorel::ui
