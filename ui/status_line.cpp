/*
 * Builds the status bar's fields once, then keeps them current. Show refreshes the run state,
 * record mode and cycle fields from a RunStatus. The publishing and notice fields show only while
 * they hold text, and a single-shot timer clears the notice. Text joins the fields into one line.
 */
#include "ui/status_line.h"

#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace vantorel::ui {

// A value outside the listed states yields an empty name.
const char* RunStateName(core::RunState state) {
    switch (state) {
        case core::RunState::Idle:
            return "Idle";
        case core::RunState::Preparing:
            return "Preparing";
        case core::RunState::Running:
            return "Running";
        case core::RunState::Paused:
            return "Paused";
        case core::RunState::Ending:
            return "Ending";
    }
    return "";
}

// Continuous breaks to the shared return below, so any mode not listed also reads as continuous.
const char* RecordModeName(core::RecordMode mode) {
    switch (mode) {
        case core::RecordMode::Counted:
            return "Counted interval recording";
        case core::RecordMode::Triggered:
            return "Triggered recording";
        case core::RecordMode::Continuous:
            break;
    }
    // Every other mode records continuously.
    return "Continuous interval recording";
}

// Every label and the timer are created with the bar as parent.
StatusLine::StatusLine(QStatusBar* bar)
    : m_state(new QLabel(bar)),
      m_mode(new QLabel(bar)),
      m_cycles(new QLabel(bar)),
      m_publishing(new QLabel(bar)),
      m_notice(new QLabel(bar)),
      m_noticeTimer(new QTimer(bar)) {
    m_state->setObjectName(QStringLiteral("statusRunState"));
    m_mode->setObjectName(QStringLiteral("statusMode"));
    m_cycles->setObjectName(QStringLiteral("statusCycles"));
    m_state->setMinimumWidth(110);
    m_cycles->setMinimumWidth(150);
    bar->addWidget(m_state);
    // The mode label stretches into the spare width. Cycles, publishing and notice are permanent
    // widgets on the right.
    bar->addWidget(m_mode, 1);
    bar->addPermanentWidget(m_cycles);
    m_publishing->setObjectName(QStringLiteral("statusPublishing"));
    m_publishing->hide();
    bar->addPermanentWidget(m_publishing);
    m_notice->setObjectName(QStringLiteral("statusNotice"));
    m_notice->hide();
    bar->addPermanentWidget(m_notice);
    m_noticeTimer->setSingleShot(true);
    QObject::connect(m_noticeTimer, &QTimer::timeout, m_notice, [this] {
        m_notice->clear();
        m_notice->hide();
    });
    bar->setSizeGripEnabled(false);
    // The fields start out as a default RunStatus shows them.
    Show(core::RunStatus{}, 0);
}

void StatusLine::Show(const core::RunStatus& status, uint16_t valuesToRecord) {
    const QString state = QString::fromLatin1(RunStateName(status.state));
    // A new style for the state's colour is worked out only when the state changes.
    if (m_state->text() != state) {
        m_state->setText(state);
        // The "runState" property lets the style sheet colour the state. Qt applies a changed
        // property only after unpolish and polish.
        m_state->setProperty("runState", state);
        m_state->style()->unpolish(m_state);
        m_state->style()->polish(m_state);
    }
    // When idle, the mode is blank. The cycles field shows the last run, e.g. cycles 250 gives
    // "Last run: 250 cycles", or nothing at 0.
    if (status.state == core::RunState::Idle) {
        m_mode->clear();
        m_cycles->setText(status.cycles > 0 ? QStringLiteral("Last run: %1 cycles").arg(status.cycles)
                                            : QString());
        return;
    }
    m_mode->setText(QString::fromLatin1(RecordModeName(status.mode)));
    if (status.mode == core::RecordMode::Counted) {
        // For example, cycles 12 with valuesToRecord 100 reads "Cycle 12 of 100".
        m_cycles->setText(QStringLiteral("Cycle %1 of %2").arg(status.cycles).arg(valuesToRecord));
    } else if (status.mode == core::RecordMode::Triggered) {
        m_cycles->clear();
    } else {
        m_cycles->setText(QStringLiteral("Cycle %1").arg(status.cycles));
    }
}

void StatusLine::ShowPublishing(const QString& text) {
    m_publishing->setText(text);
    m_publishing->setVisible(!text.isEmpty());
}

void StatusLine::ShowNotice(const QString& text, int seconds) {
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    // Each call restarts the timer, so a newer notice stays its full time; the value is in
    // milliseconds.
    m_noticeTimer->start(seconds * 1000);
}

QString StatusLine::Text() const {
    // The three run fields are always included, even when empty. The publishing and notice fields
    // are added only when they hold text.
    QStringList fields{m_state->text(), m_mode->text(), m_cycles->text()};
    for (const QLabel* extra : {m_publishing, m_notice}) {
        if (!extra->text().isEmpty()) {
            fields << extra->text();
        }
    }
    return fields.join(QStringLiteral(" | "));
}

}  // namespace vantorel::ui
