// vantorel-sensorsim: simulated sensors for tests, benchmarks and demonstrations of the station.
// Each sensor is set up in the order given and announced on stdout as soon as it is ready.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/sensorsim/line_pacer.h"
#include "tools/sensorsim/options.h"
#include "tools/sensorsim/pty_transport.h"
#include "tools/sensorsim/sensor.h"
#include "tools/sensorsim/stop_signals.h"
#include "tools/sensorsim/tcp_transport.h"

using namespace vantorel::sensorsim;

namespace {

// Flushes after every line because the C library block-buffers stdout when it goes to a pipe, and
// a reader waiting for a sensor's line would otherwise not see it until much later output or exit.
void Announce(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, since ParseCommandLine takes only the arguments after it.
    const Invocation invocation = ParseCommandLine(app.arguments().mid(1));
    if (invocation.help) {
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    }
    if (invocation.version) {
        std::fputs("vantorel-sensorsim " VANTOREL_VERSION
                   "\nCopyright (C) 2026 the Vantorel developers.\n"
                   "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n",
                   stdout);
        return 0;
    }
    // Exit code 2 marks a bad command line; failures while setting up a sensor below exit with 1.
    if (!invocation.error.isEmpty()) {
        std::fprintf(stderr, "vantorel-sensorsim: %s\nTry 'vantorel-sensorsim --help'.\n",
                     qPrintable(invocation.error));
        return 2;
    }
    // A peer that vanishes mid-write must not kill the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    if (!QuitOnStopSignals(&app)) {
        std::fprintf(stderr, "vantorel-sensorsim: cannot install the signal handlers\n");
        return 1;
    }

    // Transports are owned here and sensors only borrow them. A --bytewise pty adds two entries,
    // the pseudo-terminal and a LinePacer that writes into it, and the sensor gets the last one.
    // Sensors are declared after transports, so they are destroyed first, also on the early
    // returns inside the loop.
    std::vector<std::unique_ptr<Transport>> transports;
    std::vector<std::unique_ptr<Sensor>> sensors;
    for (const SensorOptions& options : invocation.sensors) {
        QString error;
        QString line;
        if (options.link == LinkKind::Tcp) {
            auto tcp = std::make_unique<TcpTransport>();
            // Port 0 lets the system choose; the announced line uses tcp->port(), the port
            // actually bound.
            if (!tcp->listen(static_cast<quint16>(options.port), &error)) {
                std::fprintf(stderr, "vantorel-sensorsim: sensor %d: cannot listen on port %d: %s\n",
                             options.number, options.port, qPrintable(error));
                return 1;
            }
            line = QStringLiteral("tcp 127.0.0.1:%1").arg(tcp->port());
            transports.push_back(std::move(tcp));
        } else {
            auto pty = std::make_unique<PtyTransport>();
            if (!pty->open(&error)) {
                std::fprintf(stderr, "vantorel-sensorsim: sensor %d: cannot create a pseudo-terminal: %s\n",
                             options.number, qPrintable(error));
                return 1;
            }
            line = QStringLiteral("pty %1").arg(pty->deviceName());
            transports.push_back(std::move(pty));
            if (options.bytewise) {
                transports.push_back(std::make_unique<LinePacer>(transports.back().get(), options.baud));
            }
        }
        sensors.push_back(std::make_unique<Sensor>(options, transports.back().get()));
        // --quiet silences only this stderr log; the stdout announcement below is printed for
        // every sensor.
        if (!options.quiet) {
            std::fprintf(stderr, "sensor %d: ready, %s\n", options.number, qPrintable(line));
        }
        Announce(line);
    }
    // Sensors act only from event-loop callbacks, so nothing is read or sent on any link before
    // this point.
    const int code = QCoreApplication::exec();
    sensors.clear();  // before the transports they use
    return code;
}
