// TCP transport over QTcpServer/QTcpSocket.
#include "tools/sensorsim/tcp_transport.h"

#include <QPointer>
#include <QTimer>

namespace vantorel::sensorsim {

namespace {

// A peer that stops reading must not keep a closing socket (and its unsent data) forever.
constexpr int kCloseGraceMs = 5000;

}  // namespace

bool TcpTransport::listen(quint16 port, QString* error) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpTransport::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

void TcpTransport::write(const QByteArray& bytes) {
    if (m_socket != nullptr) {
        m_socket->write(bytes);
    }
}

void TcpTransport::dropPeer() {
    release(true);
}

void TcpTransport::onNewConnection() {
    // Every pending connection is taken; a newer one aborts the current peer and emits peerGone
    // before its own peerConnected, so listeners always see the old peer leave first.
    while (QTcpSocket* next = m_server.nextPendingConnection()) {
        if (m_socket != nullptr) {
            release(false);
            emit peerGone();
        }
        m_socket = next;
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket->readAll()); });
        // Each bytesWritten becomes drained, so the sensor checks backlog() again and can send
        // more.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Transport::drained);
        connect(m_socket, &QTcpSocket::disconnected, this, &TcpTransport::onDisconnected);
        emit peerConnected(
            QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort()));
    }
}

void TcpTransport::onDisconnected() {
    release(false);
    emit peerGone();
}

void TcpTransport::release(bool flushFirst) {
    if (m_socket == nullptr) {
        return;
    }
    QTcpSocket* socket = m_socket;
    // Clearing m_socket and cutting the socket's signals to this come before any closing, so a
    // disconnected signal from the close cannot reach onDisconnected and emit peerGone a second
    // time.
    m_socket = nullptr;
    socket->disconnect(this);
    // With no flush wanted, or no live connection, unsent bytes are discarded at once.
    if (!flushFirst || socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A graceful close ends one of two ways: the socket deletes itself on disconnected, or after
    // kCloseGraceMs the timer aborts it; the QPointer skips the abort when the socket is already
    // gone.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseGraceMs, socket, [guard = QPointer<QTcpSocket>(socket)] {
        if (guard) {
            guard->abort();
            guard->deleteLater();
        }
    });
    // This is called last, so a disconnected emitted at once, when nothing is left to send, is
    // already wired to deleteLater.
    socket->disconnectFromHost();
}

}  // namespace vantorel::sensorsim
