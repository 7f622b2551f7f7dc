/*
 * Launches the simulator through QProcess. The constructor counts the sensors its arguments ask
 * for, then reads stdout lines until as many "tcp" or "pty" lines have arrived or 10 s pass. stop
 * sends a signal and waits for the exit, and the destructor calls it. The free helpers build slot
 * configurations that point at the simulator's sensors.
 */
#include "tests/support/sim_process.h"

#include <signal.h>

#include <QDeadlineTimer>

#include "core/event_wait.h"

namespace vantorel::testing {

QString ProgramPath(const QString& name) {
    // VANTOREL_PROGRAM_DIR must expand to a string literal for QStringLiteral to accept it.
    return QStringLiteral(VANTOREL_PROGRAM_DIR) + "/" + name;
}

config::SensorConfig SimTcpSensor(int port, const std::string& name, double setValue, double tolerance) {
    config::SensorConfig c;
    c.enable = 1;
    c.name = name;
    c.protocol = core::Protocol::Tcp;
    c.ipAddress = "127.0.0.1";
    c.portNumber = std::to_string(port);
    c.setValue = setValue;
    c.tolerance = tolerance;
    return c;
}

config::SensorConfig SimSerialSensor(int comPort, const std::string& name, double setValue,
                                     double tolerance) {
    config::SensorConfig c;
    c.enable = 1;
    c.name = name;
    c.protocol = core::Protocol::Rs232;
    c.comPort = static_cast<uint16_t>(comPort);
    c.baudRate = 4;
    c.setValue = setValue;
    c.tolerance = tolerance;
    return c;
}

SimProcess::SimProcess(const QStringList& args) {
    int expected = 0;
    for (const QString& a : args) {
        // One ready line is expected per "--tcp" or "--pty" argument; for example, "--tcp 0 --pty"
        // expects two.
        if (a == "--tcp" || a == "--pty") {
            ++expected;
        }
    }
    m_process.setProgram(ProgramPath("vantorel-sensorsim"));
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        return;
    }
    QDeadlineTimer deadline(10000);
    QByteArray pending;
    while (static_cast<int>(m_sensors.size()) < expected && !deadline.hasExpired()) {
        // Lines already buffered are read before waiting, because waitForReadyRead would block for
        // data that has already arrived.
        if (!m_process.canReadLine() &&
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            SimSensor sensor;
            if (line.startsWith("tcp ")) {
                sensor.tcp = true;
                sensor.port = line.section(':', -1).toInt();
            } else if (line.startsWith("pty ")) {
                sensor.device = line.mid(4).toStdString();
            } else {
                // Other output lines are skipped and do not count toward `expected`.
                continue;
            }
            m_sensors.push_back(sensor);
        }
    }
    // ok stays false after a failed start, an early exit or the 10 s deadline, since fewer sensors
    // than expected were read.
    m_ok = static_cast<int>(m_sensors.size()) == expected;
}

SimProcess::~SimProcess() {
    stop();
}

QString SimProcess::errors() {
    return QString::fromUtf8(m_process.readAllStandardError());
}

bool SimProcess::stop(int signal) {
    // Sending the signal with kill lets the caller choose it; QProcess::terminate can only send
    // SIGTERM.
    if (m_process.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
    }
    // A simulator that needs killing after 5 s counts as a failure, even once it is gone.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
        return false;
    }
    return m_process.error() != QProcess::FailedToStart && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

}  // namespace vantorel::testing
