#include "core/async_wait.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/event_wait.h"

namespace vantorel::core {

Wait::Wait() {
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this] {
        if (m_active && Timer() < m_deadline) {
            ArmDeadline();  // the timer fired a moment early; wait for the rest
            return;
        }
        Check();
    });
    m_finishTimer.setSingleShot(true);
    m_finishTimer.setInterval(0);
    connect(&m_finishTimer, &QTimer::timeout, this, [this] { Finish(); });
}

Wait::~Wait() {
    Cancel();
}

void Wait::Start(double deadline, std::function<bool()> done, std::function<void(bool)> then) {
    Cancel();
    m_active = true;
    m_deadline = deadline;
    m_done = std::move(done);
    m_then = std::move(then);
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        // Not limited to one loop level: a modal window's loop must drive the wait as well.
        m_blockWatch =
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Check(); });
    }
    ArmDeadline();
    Check();
}

void Wait::Poke() {
    if (m_active && !m_finishTimer.isActive()) {
        m_finishTimer.start();
    }
}

void Wait::Cancel() {
    m_active = false;
    m_deadlineTimer.stop();
    m_finishTimer.stop();
    if (m_blockWatch) {
        disconnect(m_blockWatch);
        m_blockWatch = {};
    }
    m_done = nullptr;
    m_then = nullptr;
}

void Wait::ArmDeadline() {
    const double remainingMs = std::ceil((m_deadline - Timer()) * 1000.0);
    if (std::isfinite(remainingMs) && remainingMs < static_cast<double>(std::numeric_limits<int>::max())) {
        m_deadlineTimer.start(static_cast<int>(std::max(remainingMs, 0.0)));
    }
}

void Wait::Check() {
    if (!m_active || m_finishTimer.isActive()) {
        return;
    }
    // Only decides; the step that follows runs from a timer, outside the dispatcher's signal.
    if (m_done() || Timer() >= m_deadline) {
        m_finishTimer.start();
    }
}

void Wait::Finish() {
    if (!m_active) {
        return;
    }
    // The condition is read once more: what it says now is what the next step acts on.
    const bool held = m_done();
    if (!held && Timer() < m_deadline) {
        return;  // poked, but nothing changed: wait on
    }
    auto then = std::move(m_then);
    Cancel();
    then(held);
}

}  // namespace vantorel::core
