// Starts a run and waits in the test's event loop until it has ended: the run itself never waits,
// so a test that wants its outcome waits for `ended`.
#pragma once

#include <limits>
#include <optional>

#include "core/event_wait.h"
#include "recording/run_control.h"

namespace vantorel::testing {

inline recording::StartOutcome RunToEnd(recording::RunControl& run) {
    std::optional<recording::StartOutcome> outcome;
    const QMetaObject::Connection c = QObject::connect(
        &run, &recording::RunControl::ended, [&outcome](recording::StartOutcome o) { outcome = o; });
    run.Start();
    core::WaitUntil(std::numeric_limits<double>::infinity(), [&outcome] { return outcome.has_value(); });
    QObject::disconnect(c);
    return *outcome;
}

}  // namespace vantorel::testing
