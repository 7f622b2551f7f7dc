// A serial line's pace for the bytes of a sensor: what the sensor writes leaves one byte after
// another at the line's byte rate (a UART's 10 bits per byte), never in a burst, so a reader sees
// frames arrive in pieces and, when the sensor keeps the line busy, back to back.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include "tools/sensorsim/transport.h"

namespace vantorel::sensorsim {

class LinePacer : public Transport {
    Q_OBJECT

  public:
    // `line` must outlive the pacer.
    LinePacer(Transport* line, int baud, QObject* parent = nullptr);

    [[nodiscard]] bool hasPeer() const override { return m_line->hasPeer(); }
    // Bytes waiting for their turn on the line, and what the line itself has not taken yet.
    [[nodiscard]] qint64 backlog() const override { return m_queue.size() + m_line->backlog(); }
    void write(const QByteArray& bytes) override;
    void dropPeer() override;

  private:
    void onTick();

    Transport* m_line;
    double m_bytesPerSecond;
    QByteArray m_queue;
    QTimer m_tick;
    QElapsedTimer m_clock;  // runs while the line is busy
    qint64 m_sent = 0;      // bytes handed to the line since m_clock started
};

}  // namespace vantorel::sensorsim
