// Waits block in the event loop: they see events while waiting, end on their condition or deadline,
// and nest without ending each other.
#include <gtest/gtest.h>

#include <QTimer>
#include <ctime>
#include <limits>

#include "core/event_wait.h"

using vantorel::core::Timer;
using vantorel::core::WaitUntil;

namespace {

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

TEST(EventWait, EndsWhenAnEventMakesTheConditionTrue) {
    QObject scope;  // the timers' context: none outlives the case
    bool flag = false;
    QTimer::singleShot(100, &scope, [&] { flag = true; });
    const double t0 = Timer();
    EXPECT_TRUE(WaitUntil(t0 + 5.0, [&] { return flag; }));
    const double waited = Timer() - t0;
    EXPECT_GE(waited, 0.09);
    EXPECT_LT(waited, 2.0);
}

TEST(EventWait, EndsAtTheDeadlineWithoutBurningTheCpu) {
    const double cpu0 = CpuSeconds();
    const double t0 = Timer();
    EXPECT_FALSE(WaitUntil(t0 + 0.5, [] { return false; }));
    EXPECT_GE(Timer() - t0, 0.5);
    // A spinning wait would use about half a second of CPU here.
    EXPECT_LT(CpuSeconds() - cpu0, 0.2);
}

TEST(EventWait, WaitWithoutDeadlineEndsOnItsCondition) {
    static int timerWarnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.contains("Timers cannot")) {
                ++timerWarnings;
            }
        });
    QObject scope;
    bool flag = false;
    QTimer::singleShot(50, &scope, [&] { flag = true; });
    EXPECT_TRUE(WaitUntil(std::numeric_limits<double>::infinity(), [&] { return flag; }));
    qInstallMessageHandler(previous);
    EXPECT_EQ(timerWarnings, 0);
}

TEST(EventWait, NestedWaitDoesNotEndTheOuterOneEarly) {
    QObject scope;
    bool outerDone = false;
    bool innerDone = false;
    double innerEnded = 0.0;
    QTimer::singleShot(50, &scope, [&] {
        // An inner wait (a connection check during a pause, say) that outlives the outer condition.
        QTimer::singleShot(50, &scope, [&] { outerDone = true; });
        QTimer::singleShot(300, &scope, [&] { innerDone = true; });
        WaitUntil(Timer() + 5.0, [&] { return innerDone; });
        innerEnded = Timer();
    });
    const double cpu0 = CpuSeconds();
    const double t0 = Timer();
    EXPECT_TRUE(WaitUntil(t0 + 5.0, [&] { return outerDone; }));
    EXPECT_TRUE(innerDone);
    EXPECT_GE(innerEnded - t0, 0.3);
    EXPECT_LT(CpuSeconds() - cpu0, 0.2);
}
