#include "core/event_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace vantorel::core {

double Timer() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

namespace {

// Starts the single-shot deadline timer for what remains until `deadline`. A wait without a
// deadline (infinite, or beyond what a timer can hold) runs no timer at all.
void ArmDeadline(QTimer& timer, double deadline) {
    const double remainingMs = std::ceil((deadline - Timer()) * 1000.0);
    if (std::isfinite(remainingMs) && remainingMs < static_cast<double>(std::numeric_limits<int>::max())) {
        timer.start(static_cast<int>(std::max(remainingMs, 0.0)));
    }
}

}  // namespace

bool WaitUntil(double deadline, const std::function<bool()>& done) {
    if (done()) {
        return true;
    }
    if (deadline - Timer() <= 0.0) {
        return done();
    }

    QEventLoop loop;
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // aboutToBlock comes after the dispatcher has handled everything pending: the one moment at
    // which the condition can have changed and the loop would otherwise sleep.
    // Only the innermost loop acts: quitting an outer loop while a nested one (another wait, a
    // modal dialog) runs would interrupt the nested loop before every sleep and make it spin.
    const int ownLevel = QThread::currentThread()->loopLevel() + 1;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QMetaObject::Connection check;
    if (dispatcher != nullptr) {
        check = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (QThread::currentThread()->loopLevel() != ownLevel) {
                return;
            }
            if (done() || Timer() >= deadline) {
                loop.quit();
            }
        });
    }
    ArmDeadline(deadlineTimer, deadline);
    while (!done() && Timer() < deadline) {
        // -1: the application is quitting and no event loop runs any more; waiting on would spin.
        if (loop.exec() < 0) {
            break;
        }
        if (!deadlineTimer.isActive() && Timer() < deadline) {
            // The timer fired a moment early; wait for the rest.
            ArmDeadline(deadlineTimer, deadline);
        }
    }
    QObject::disconnect(check);
    return done();
}

void Pause(double seconds, const std::function<bool()>& abort) {
    const double deadline = Timer() + seconds;
    WaitUntil(deadline, [&] { return abort && abort(); });
}

void ProcessSystemEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vantorel::core
