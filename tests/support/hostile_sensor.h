// The sensor faults matrix shared by the recorder's and the windows' tests: the faults a sensor in
// slot 1 can show (played by the simulator, or by a hostile sensor living in the test process), how
// slot 1 must end up in each record mode, and a reader for the numbered replies of an output file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

class QTcpSocket;

namespace vantorel::testing {

// Sensors no simulator plays: they live in the test process and act from its event loop while the
// station runs.
enum class Hostile {
    None,
    Garbage,      // answers the identification, then sends random bytes without pause
    NeverReads,   // accepts the connection, never reads, never answers
    CloseAtOnce,  // accepts and closes at once
};

// How slot 1 must end up.
enum class Slot1 {
    Recorded,  // a line for every reply its sensor was asked for (interval) or sent (triggered)
    NoData,    // in the run, no line
    Dropped,   // left the run; its status says why (`status`)
    // Its bytes have no shape that tells replies apart (a flood of random bytes): interval
    // recording takes one reply a cycle as ever; triggered recording cuts the stream into 36-byte
    // replies, nothing thrown away, and its status says that the replies cannot be checked.
    Unchecked,
};

struct Fault {
    const char* name;
    QStringList sim;  // simulator arguments for slot 1 ("--pty" makes it a serial slot)
    Hostile hostile = Hostile::None;
    bool killSimDuringRun = false;  // the simulator is killed once both slots are set up
    Slot1 interval = Slot1::Recorded;
    Slot1 triggered = Slot1::Recorded;
    const char* status = "";  // the status that a dropped slot 1 shows (a part of it)
};

std::ostream& operator<<(std::ostream& os, const Fault& f);

// The status of a slot whose sensor did not answer the connection check.
inline constexpr const char* kConnectionFailure = "CONNECTION FAILURE";

// Every fault of the matrix.
[[nodiscard]] const std::vector<Fault>& SensorFaults();

// Every fault in interval (false) and triggered (true) recording, except those that end at the
// connection check, before the record mode plays any part: they run once, in interval recording.
[[nodiscard]] std::vector<std::tuple<Fault, bool>> SensorFaultCases();

// A case's name for the test list: the fault's name and the record mode.
[[nodiscard]] std::string SensorFaultCaseName(const std::tuple<Fault, bool>& c);

// Slot 1's simulator arguments for `fault`: its own, and numbered replies at 20 a second when sent
// on its own.
[[nodiscard]] QStringList FaultySimArguments(const Fault& fault);

// A random-byte stream that never pauses: written whenever the socket has taken what it had.
class GarbageSender : public QObject {
  public:
    explicit GarbageSender(QTcpSocket* socket);
    [[nodiscard]] qint64 sent() const { return m_sent; }

  private:
    QTcpSocket* m_socket;
    QByteArray m_chunk;
    QTimer m_timer;
    qint64 m_sent = 0;
};

class HostileSensor {
  public:
    explicit HostileSensor(Hostile kind);
    HostileSensor(const HostileSensor&) = delete;
    HostileSensor& operator=(const HostileSensor&) = delete;

    [[nodiscard]] int port() const { return m_server.serverPort(); }
    [[nodiscard]] int accepted() const { return m_accepted; }
    // Bytes of garbage handed to the connection so far.
    [[nodiscard]] qint64 flooded() const { return m_garbage ? m_garbage->sent() : 0; }

  private:
    void Accept(QTcpSocket* s);

    Hostile m_kind;
    int m_accepted = 0;
    QTcpServer m_server;
    std::vector<QTcpSocket*> m_kept;
    QByteArray m_in;
    bool m_flooding = false;
    std::unique_ptr<GarbageSender> m_garbage;
};

// The numbers of the data lines of an output file (CH_REF, the first column saved), the fields of
// its last data line, and whether the file ends with a whole line.
struct FileLines {
    bool exists = false;
    bool whole = true;
    std::vector<int> numbers;
    QStringList last;
};

[[nodiscard]] FileLines ReadLines(const QString& path);

// A memory figure of a process in KiB, from /proc/<process>/status: `field` is "VmRSS" (resident
// now) or "VmHWM" (resident at most); `process` a pid or "self". 0 when it cannot be read.
[[nodiscard]] long ProcessMemoryKiB(const QString& process, const char* field);

}  // namespace vantorel::testing
