// Starts the sensor simulator as a child process for a test and reads where its sensors listen:
// one line per sensor, "tcp 127.0.0.1:PORT" or "pty DEVICE", in the order they were asked for.
#pragma once

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <string>
#include <vector>

#include "config/configuration.h"

namespace vantorel::testing {

struct SimSensor {
    bool tcp = false;
    int port = 0;        // TCP port on 127.0.0.1
    std::string device;  // pseudo-terminal of a serial sensor
};

class SimProcess {
  public:
    // Starts `vantorel-sensorsim args...` from the program directory and waits (up to 10 s) until
    // every sensor has reported ready. ok() tells whether that worked.
    explicit SimProcess(const QStringList& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] const std::vector<SimSensor>& sensors() const { return m_sensors; }
    [[nodiscard]] int tcpPort(int index) const { return m_sensors.at(index).port; }
    [[nodiscard]] const std::string& device(int index) const { return m_sensors.at(index).device; }
    // What the simulator wrote to stderr so far (for failure messages).
    [[nodiscard]] QString errors();
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    // Ends the simulator with `signal` and waits for it. Returns whether it ended by itself with exit
    // code 0; one that has to be killed, or that never started, counts as a failure.
    bool stop(int signal = SIGTERM);

  private:
    QProcess m_process;
    std::vector<SimSensor> m_sensors;
    bool m_ok = false;
};

// A slot configuration that reaches a simulated sensor: enabled, over TCP to 127.0.0.1:port, or
// over RS-232 on a COM port (mapped to the simulator's terminal by the caller), at 115200 baud.
[[nodiscard]] config::SensorConfig SimTcpSensor(int port, const std::string& name, double setValue,
                                                double tolerance);
[[nodiscard]] config::SensorConfig SimSerialSensor(int comPort, const std::string& name, double setValue,
                                                   double tolerance);

// Path of an executable in the program directory.
[[nodiscard]] QString ProgramPath(const QString& name);

}  // namespace vantorel::testing
