/*
 * Keeps TCP conversations as integer handles over QTcpSocket. ConnectAsync holds a socket in
 * m_connecting under an id until it connects, fails or times out; on success Register moves it
 * into m_sockets under a new handle. When the server closes a conversation, its unread bytes move
 * to m_closed under the same handle. Reads and BytesAvailable serve them from there until
 * DisconnectFromTCPServer lets the handle go. Sockets are always removed from their table before
 * being deleted later, so the handlers find nothing to act on twice.
 */
#include "sensorlink/tcp_clients.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace vantorel::sensorlink {

const char* TcpErrorText(int code) {
    static const char* const kTexts[] = {
        "UnableToRegisterService",
        "UnableToEstablishConnection",
        "ExistingServer",
        "FailedToConnect",
        "ServerNotRegistered",
        "TooManyConversations",
        "ReadFailed",
        "WriteFailed",
        "InvalidParameter",
        "OutOfMemory",
        "TimeOutError",
        "NoConnectionEstablished",
        "GeneralIOErr",
        "ConnectionClosed",
        "UnableToLoadWinsockDLL",
        "IncorrectWinsockDLLVersion",
        "NetworkSubsystemNotReady",
        "ConnectionsStillOpen",
        "DisconnectPending",
        "InfoNotAvailable",
    };
    // Codes -1 to -20 index the table as -code - 1; for example, -11 gives index 10,
    // "TimeOutError". Zero, positive and lower codes get the general text.
    if (code <= -1 && code >= -20) {
        return kTexts[-code - 1];
    }
    return "Connection to server failed";
}

namespace {

constexpr qint64 kReadBufferBytes = 64 * 1024;

int ConnectErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return kTcpFailedToConnect;
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:
            return kTcpUnableToEstablishConnection;
        case QAbstractSocket::SocketTimeoutError:
            return kTcpTimeOutError;
        case QAbstractSocket::RemoteHostClosedError:
            return kTcpConnectionClosed;
        default:
            return kTcpFailedToConnect;
    }
}

}  // namespace

TcpClients::TcpClients() = default;

TcpClients::~TcpClients() {
    // Every signal connection is cut before abort so the handlers, which capture this, are not run
    // while the object is being destroyed.
    for (auto& [id, socket] : m_connecting) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    for (auto& [handle, socket] : m_sockets) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
}

QTcpSocket* TcpClients::Find(int handle) const {
    auto it = m_sockets.find(handle);
    return it == m_sockets.end() ? nullptr : it->second;
}

int TcpClients::ConnectAsync(int port, const std::string& address, TcpCallback callback, int timeoutMs,
                             std::function<void(int result, int handle)> done) {
    const std::string where = address + ":" + std::to_string(port);
    // Rejected before any socket exists, so done is never called; ids start at 1, which keeps them
    // apart from this negative code.
    if (port <= 0 || port > 65535 || address.empty()) {
        m_lastConnectError =
            where + (address.empty() ? ": no server address" : ": no such port (1 to 65535)");
        return kTcpInvalidParameter;
    }
    auto* socket = new QTcpSocket();
    const int id = m_nextConnect++;
    m_connecting[id] = socket;
    // The timer is a child of the socket and is deleted with it.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Called once: the first of connected, error and time-out ends the attempt.
    auto finish = [this, id, socket, timer, callback, done, where, timeoutMs](bool timedOut) {
        // The erase is the guard for the once-only rule: a later signal, a time-out after an
        // error, or an attempt already cancelled finds the id gone.
        if (m_connecting.erase(id) == 0) {
            return;
        }
        timer->stop();
        // This removes the socket's connected and error handlers; the timer was stopped just
        // above. On success, ownership passes to m_sockets.
        socket->disconnect(this);
        if (!timedOut && socket->state() == QAbstractSocket::ConnectedState) {
            done(0, Register(socket, callback));
            return;
        }
        const int code = timedOut ? kTcpTimeOutError : ConnectErrorCode(socket->error());
        m_lastConnectError = where + ": " +
                             (timedOut ? "no connection within " + std::to_string(timeoutMs) + " ms"
                                       : socket->errorString().toStdString());
        socket->abort();
        // deleteLater, because this may be running inside a signal from this socket.
        socket->deleteLater();
        done(code, 0);
    };
    QObject::connect(socket, &QTcpSocket::connected, this, [finish] { finish(false); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, [finish] { finish(false); });
    QObject::connect(timer, &QTimer::timeout, this, [finish] { finish(true); });
    timer->start(timeoutMs);
    socket->connectToHost(QString::fromStdString(address), static_cast<quint16>(port));
    return id;
}

void TcpClients::CancelConnect(int id) {
    auto it = m_connecting.find(id);
    if (it == m_connecting.end()) {
        return;
    }
    QTcpSocket* socket = it->second;
    m_connecting.erase(it);
    // The timer is not stopped here; if it fires before its parent socket is deleted, finish finds
    // the id gone and returns.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

int TcpClients::Register(QTcpSocket* socket, const TcpCallback& callback) {
    // A sensor may send faster than the station takes its frames. What the socket holds is bounded;
    // beyond that the bytes wait in the operating system and TCP slows the sensor down, instead of
    // the station's memory growing without end.
    socket->setReadBufferSize(kReadBufferBytes);
    const int h = m_nextHandle++;
    m_sockets[h] = socket;
    QObject::connect(socket, &QTcpSocket::readyRead, this, [callback, h] {
        if (callback) {
            callback(h, kTcpEventDataReady, 0);
        }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, callback, h] {
        // The conversation is gone, but the bytes the server sent before it closed are not: they
        // stay readable under the handle until they are read or the handle is let go.
        if (QTcpSocket* s = Find(h)) {
            // The leftovers are moved before the callback runs, so a read from inside the callback
            // is served from m_closed. Nothing is kept when nothing was left.
            QByteArray rest = s->readAll();
            if (!rest.isEmpty()) {
                m_closed[h] = std::move(rest);
            }
            m_sockets.erase(h);
            s->disconnect(this);
            s->deleteLater();
        }
        if (callback) {
            callback(h, kTcpEventDisconnected, 0);
        }
    });
    return h;
}

int TcpClients::SetTCPDisconnectMode(int handle, int /*mode*/) {
    // The mode is not applied; the result only tells whether the handle is a live conversation.
    return Find(handle) != nullptr ? 0 : kTcpNoConnectionEstablished;
}

int TcpClients::ClientTCPWrite(int handle, const uint8_t* data, int count, int timeoutMs) {
    QTcpSocket* socket = Find(handle);
    if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState) {
        return kTcpNoConnectionEstablished;
    }
    const qint64 written = socket->write(reinterpret_cast<const char*>(data), count);
    if (written < 0) {
        return kTcpGeneralIoErr;
    }
    socket->flush();
    // This blocks for up to timeoutMs only while bytes remain queued. A failed wait still counts
    // as success if the queue has emptied by then.
    if (socket->bytesToWrite() > 0 && !socket->waitForBytesWritten(timeoutMs) && socket->bytesToWrite() > 0) {
        return kTcpTimeOutError;
    }
    return static_cast<int>(written);
}

int TcpClients::ClientTCPRead(int handle, uint8_t* buffer, int count, int /*timeoutMs*/) {
    QTcpSocket* socket = Find(handle);
    if (socket == nullptr) {
        auto closed = m_closed.find(handle);
        if (closed == m_closed.end()) {
            return kTcpNoConnectionEstablished;
        }
        // For example, with 50 bytes held and count 36, 36 are copied and 14 remain. The entry
        // stays even when empty, giving 0 until the handle is let go.
        const int n = static_cast<int>(std::min<qsizetype>(std::max(count, 0), closed->second.size()));
        std::copy_n(closed->second.constData(), n, reinterpret_cast<char*>(buffer));
        closed->second.remove(0, n);
        return n;
    }
    if (count <= 0) {
        return 0;
    }
    const qint64 n = socket->read(reinterpret_cast<char*>(buffer), count);
    return n < 0 ? kTcpGeneralIoErr : static_cast<int>(n);
}

int TcpClients::DisconnectFromTCPServer(int handle) {
    auto it = m_sockets.find(handle);
    if (it == m_sockets.end()) {
        // A handle closed by its server with nothing left over was never put in m_closed, so it
        // gives kTcpNoConnectionEstablished here.
        return m_closed.erase(handle) > 0 ? 0 : kTcpNoConnectionEstablished;
    }
    QTcpSocket* socket = it->second;
    m_sockets.erase(it);
    // Our own close is not reported through the conversation's callback.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    return 0;
}

int TcpClients::BytesAvailable(int handle) const {
    QTcpSocket* socket = Find(handle);
    if (socket == nullptr) {
        auto closed = m_closed.find(handle);
        return closed == m_closed.end() ? kTcpNoConnectionEstablished
                                        : static_cast<int>(closed->second.size());
    }
    // Capped so the count fits the int result.
    return static_cast<int>(std::min<qint64>(socket->bytesAvailable(), INT32_MAX));
}

}  // namespace vantorel::sensorlink
