// A small Modbus TCP server on QTcpServer. It answers every unit id, reads its requests from any
// byte stream (a request may come in pieces, several may come at once), and keeps each client in
// bounds so that none can get in the way of the run it serves: at most `maxClients` at once (more
// are refused as they connect), a request the protocol cannot carry (a protocol id other than 0, a
// length outside 2..254) closes that client, and a client that lets more than `unreadLimit` bytes
// of replies pile up, or says nothing for `idleMs`, is disconnected.
//
// Function codes: 1 read coils, 2 read discrete inputs, 3 and 4 read input registers (3 answers
// exactly as 4, for controllers that only read holding registers), 5 and 15 write coils (a write
// outside the coils answers 0x02, each other write goes to the coil handler, in address order);
// every other code answers exception 0x01.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "plant/register_map.h"

class QTcpSocket;

namespace vantorel::plant {

inline constexpr int kDefaultMaxClients = 16;
inline constexpr qint64 kUnreadLimit = 64 * 1024;
inline constexpr int kIdleLimitMs = 60 * 1000;

struct ServerLimits {
    int maxClients = kDefaultMaxClients;
    qint64 unreadLimit = kUnreadLimit;
    int idleMs = kIdleLimitMs;
};

// What became of the clients and their requests since the server started.
struct ServerCounts {
    uint64_t requests = 0;        // requests answered (exceptions included)
    uint64_t exceptions = 0;      // of them answered with an exception
    uint64_t refusedClients = 0;  // refused at accept: Max Clients were connected
    uint64_t brokenClients = 0;   // closed for a request the protocol cannot carry
    uint64_t slowClients = 0;     // closed for too many unread replies
    uint64_t silentClients = 0;   // closed for saying nothing too long
    uint64_t refusedWrites = 0;   // coil writes refused with 0x01
};

// Answers the request PDU `pdu` (function code and data, without the MBAP header) from `map`;
// `coilWrite` decides each coil write (0 or an exception code). The reply PDU.
using CoilWrite = std::function<uint8_t(const QHostAddress& peer, int coil, bool on)>;
[[nodiscard]] QByteArray AnswerPdu(const RegisterMap& map, const QByteArray& pdu, const QHostAddress& peer,
                                   const CoilWrite& coilWrite);

class ModbusServer : public QObject {
    Q_OBJECT
  public:
    ModbusServer(const RegisterMap& map, ServerLimits limits, QObject* parent = nullptr);
    ~ModbusServer() override;

    // false and the reason ("Address already in use") when it cannot listen there.
    bool Listen(const QHostAddress& address, quint16 port, std::string* error);
    [[nodiscard]] quint16 Port() const { return m_server.serverPort(); }
    [[nodiscard]] int Clients() const { return static_cast<int>(m_clients.size()); }
    [[nodiscard]] const ServerCounts& Counts() const { return m_counts; }

    // Decides the coil writes; without one every write is refused with 0x01.
    void SetCoilWrite(CoilWrite coilWrite) { m_coilWrite = std::move(coilWrite); }
    // Called before each request is answered, so that what is computed on demand is current.
    void SetBeforeAnswer(std::function<void()> hook) { m_beforeAnswer = std::move(hook); }

  private:
    struct Client {
        QByteArray in;       // the bytes of a request not yet complete
        qint64 heardAt = 0;  // when it last sent something (ms since the server's clock started)
    };
    void Accept();
    void Read(QTcpSocket* socket);
    void Drop(QTcpSocket* socket);
    void Sweep();

    const RegisterMap& m_map;
    ServerLimits m_limits;
    QTcpServer m_server;
    QTimer m_sweep;
    std::map<QTcpSocket*, Client> m_clients;
    ServerCounts m_counts;
    CoilWrite m_coilWrite;
    std::function<void()> m_beforeAnswer;
};

}  // namespace vantorel::plant
