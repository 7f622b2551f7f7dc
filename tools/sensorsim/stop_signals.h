// Ends the event loop cleanly on SIGINT and SIGTERM, so the simulator exits with code 0 when a
// test, a benchmark or the operator stops it.
#pragma once

class QObject;

namespace vantorel::sensorsim {

// Installs the handlers; the event loop then quits when one of the signals arrives. Returns false
// when the handlers could not be installed.
bool QuitOnStopSignals(QObject* parent);

}  // namespace vantorel::sensorsim
