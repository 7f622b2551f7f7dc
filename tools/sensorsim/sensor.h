// One simulated sensor: answers commands, produces data replies and runs automatic sending,
// shaping every reply (delay, pieces, extra bytes) the same way whatever link carries it.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>

#include "tools/sensorsim/frame.h"
#include "tools/sensorsim/generators.h"
#include "tools/sensorsim/options.h"
#include "tools/sensorsim/transport.h"

namespace vantorel::sensorsim {

class Sensor : public QObject {
    Q_OBJECT

  public:
    // `transport` must outlive the sensor.
    Sensor(const SensorOptions& options, Transport* transport, QObject* parent = nullptr);

    // Written but not yet flushed beyond this, automatic sending waits for the link to drain. Large
    // enough to keep a fast link busy, small enough that a stalled reader does not make us hoard.
    static constexpr qint64 kBacklogLimit = 4096;

  private:
    enum class Reply { Identification, Data };

    void onPeerConnected(const QString& who);
    void onPeerGone();
    void onReceived(const QByteArray& bytes);
    void handle(const Command& command);
    void answerAfterDelay(Reply reply);
    void setAutoSending(bool on);
    void onRateTick();
    void pump();
    [[nodiscard]] QByteArray build(Reply reply);
    [[nodiscard]] qsizetype nextPieceSize() const;
    void resetSession();
    void log(const QString& text) const;

    SensorOptions m_options;
    Transport* m_transport;
    CommandAssembler m_assembler;
    ValueGenerator m_gf;
    ValueGenerator m_pp;
    uint16_t m_sequence = 0;
    uint32_t m_noise = 7;  // the random bytes of --garbage
    // Bumped whenever the peer changes, so replies delayed for an old peer are dropped.
    quint64 m_session = 0;

    std::deque<Reply> m_outbox;
    QByteArray m_current;  // the reply being sent, in pieces
    qsizetype m_sentOfCurrent = 0;
    size_t m_pieceIndex = 0;
    QTimer m_gapTimer;
    int m_framesToPeer = 0;
    bool m_pumping = false;

    bool m_autoSending = false;
    double m_autoRate = 0.0;     // effective frames per second, 0 = as fast as the link takes
    bool m_lineLimited = false;  // paced by the baud rate of a serial line: one frame at a time
    // Written but not yet on the line beyond this, the next reply waits.
    qint64 m_backlogLimit = kBacklogLimit;
    QTimer m_rateTimer;
    QElapsedTimer m_autoClock;
    qint64 m_autoCount = 0;  // rate ticks accounted for since automatic sending started
};

}  // namespace vantorel::sensorsim
