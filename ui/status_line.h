// The main window's status line: the run state, the record mode, the cycle count and, when the
// station publishes to a broker, the publishing status.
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
    // "publishing: connected", ...; an empty text hides the field.
    void ShowPublishing(const QString& text);
    [[nodiscard]] QString Text() const;

  private:
    QLabel* m_state;
    QLabel* m_mode;
    QLabel* m_cycles;
    QLabel* m_publishing;
};

[[nodiscard]] const char* RunStateName(core::RunState state);
[[nodiscard]] const char* RecordModeName(core::RecordMode mode);

}  // namespace vantorel::ui
