// A serial sensor on a pseudo-terminal: the simulator holds the master side for the life of the
// process and the station opens the slave device as if it were a serial port.
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include "tools/sensorsim/transport.h"

namespace vantorel::sensorsim {

class PtyTransport : public Transport {
    Q_OBJECT

  public:
    using Transport::Transport;
    ~PtyTransport() override;

    // Creates the pseudo-terminal in raw mode. On failure returns false with `error` set.
    bool open(QString* error);
    [[nodiscard]] QString deviceName() const { return m_device; }

    // A serial line cannot tell whether anyone listens at the other end.
    [[nodiscard]] bool hasPeer() const override { return true; }
    [[nodiscard]] qint64 backlog() const override { return m_out.size(); }
    void write(const QByteArray& bytes) override;
    // A serial line cannot be hung up from the sensor's side.
    void dropPeer() override {}

  private:
    void onReadable();
    void onWritable();
    // Hands as much of m_out to the master as it takes; returns whether anything went.
    bool flush();

    int m_master = -1;
    int m_slave = -1;
    QString m_device;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer m_readRetry;
    QByteArray m_out;
};

}  // namespace vantorel::sensorsim
