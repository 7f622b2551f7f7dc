// A TCP sensor: a server on the loopback address that serves one connection at a time. A new
// connection replaces the old one, as the station connects each slot afresh for every run.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include "tools/sensorsim/transport.h"

namespace vantorel::sensorsim {

class TcpTransport : public Transport {
    Q_OBJECT

  public:
    using Transport::Transport;

    // Listens on 127.0.0.1:port (0 = any free port). On failure returns false with `error` set.
    bool listen(quint16 port, QString* error);
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

    [[nodiscard]] bool hasPeer() const override { return m_socket != nullptr; }
    [[nodiscard]] qint64 backlog() const override { return m_socket ? m_socket->bytesToWrite() : 0; }
    void write(const QByteArray& bytes) override;
    void dropPeer() override;

  private:
    void onNewConnection();
    void onDisconnected();
    // Detaches the current socket from this transport and closes it.
    void release(bool flushFirst);

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
};

}  // namespace vantorel::sensorsim
