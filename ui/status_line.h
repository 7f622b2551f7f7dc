// The main window's status line: the run state, the record mode, the cycle count, when the
// station publishes to a broker the publishing status, and for a while a notice.
#pragma once

#include <QString>
#include <cstdint>

#include "core/station_view.h"

class QLabel;
class QTimer;
class QStatusBar;

namespace vantorel::ui {

class StatusLine {
  public:
    explicit StatusLine(QStatusBar* bar);
    // `valuesToRecord` is the cycle count a counted recording ends at.
    void Show(const core::RunStatus& status, uint16_t valuesToRecord);
    // "publishing: connected", ...; an empty text hides the field.
    void ShowPublishing(const QString& text);
    // A notice that stays for `seconds` beside the run's fields, which it never hides (a server
    // that cannot listen, a command from a client refused).
    void ShowNotice(const QString& text, int seconds = 30);
    [[nodiscard]] QString Text() const;

  private:
    QLabel* m_state;
    QLabel* m_mode;
    QLabel* m_cycles;
    QLabel* m_publishing;
    QLabel* m_notice;
    QTimer* m_noticeTimer;
};

[[nodiscard]] const char* RunStateName(core::RunState state);
[[nodiscard]] const char* RecordModeName(core::RecordMode mode);

}  // namespace vantorel::ui
