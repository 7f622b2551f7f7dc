// Our TCP client library over QTcpSocket: conversations addressed by integer handles, a connect
// bounded by a time-out, writes and reads of raw bytes, and one callback per conversation for the
// data-ready and disconnect events, delivered on the GUI thread while it processes events.
#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QTcpSocket;

namespace vantorel::sensorlink {

inline constexpr int kTcpEventConnected = 1;
inline constexpr int kTcpEventDisconnected = 2;
inline constexpr int kTcpEventDataReady = 3;

// Result codes of the TCP library (negative = failure).
inline constexpr int kTcpUnableToEstablishConnection = -2;
inline constexpr int kTcpFailedToConnect = -4;
inline constexpr int kTcpInvalidParameter = -9;
inline constexpr int kTcpTimeOutError = -11;
inline constexpr int kTcpNoConnectionEstablished = -12;
inline constexpr int kTcpGeneralIoErr = -13;
inline constexpr int kTcpConnectionClosed = -14;

// The fixed text for a TCP result code.
[[nodiscard]] const char* TcpErrorText(int code);

// (handle, event, error) -> 0
using TcpCallback = std::function<int(int handle, int event, int error)>;

class TcpClients : public QObject {
    Q_OBJECT
  public:
    TcpClients();
    ~TcpClients() override;

    // The address and the system's reason of the last connect that failed ("10.0.0.9:10001:
    // Connection refused"), for messages; empty when none failed.
    [[nodiscard]] const std::string& LastConnectError() const { return m_lastConnectError; }

    // Connects to address:port without waiting: returns at once, and `done(result, handle)` is
    // called from the event loop once the connect succeeded (0 and the handle) or failed (a
    // negative code, 0; the reason in LastConnectError) within timeoutMs. Returns an id for
    // CancelConnect, or a negative code (done is not called).
    int ConnectAsync(int port, const std::string& address, TcpCallback callback, int timeoutMs,
                     std::function<void(int result, int handle)> done);
    // Gives up a connect under way; its `done` is not called.
    void CancelConnect(int id);
    int SetTCPDisconnectMode(int handle, int mode);
    // Bytes written, or a negative code.
    int ClientTCPWrite(int handle, const uint8_t* data, int count, int timeoutMs);
    // Up to `count` bytes already received; 0 when none are waiting; negative on error. A
    // conversation the server closed still gives what it received before the close.
    int ClientTCPRead(int handle, uint8_t* buffer, int count, int timeoutMs);
    // Closes the conversation (or lets go of what a closed one still held); its callback is not
    // called for it.
    int DisconnectFromTCPServer(int handle);
    // Bytes received and not yet read, or a negative code.
    [[nodiscard]] int BytesAvailable(int handle) const;

  private:
    QTcpSocket* Find(int handle) const;
    // Takes a connected socket into the table and wires its events to `callback`.
    int Register(QTcpSocket* socket, const TcpCallback& callback);

    int m_nextHandle = 1;
    std::string m_lastConnectError;
    std::map<int, QTcpSocket*> m_sockets;
    // What conversations closed by their server had received and not yet given out, by handle.
    std::map<int, QByteArray> m_closed;
    int m_nextConnect = 1;
    std::map<int, QTcpSocket*> m_connecting;
};

}  // namespace vantorel::sensorlink
