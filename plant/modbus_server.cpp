/*
 * Serves Modbus TCP to several clients at once. ModbusServer takes sockets from its QTcpServer up
 * to the client limit. Read assembles each client's MBAP-framed requests and hands each PDU to
 * AnswerPdu, which answers from the RegisterMap or passes coil writes to the coil handler. Read
 * then frames the reply with the request's transaction id and unit id. Every client in m_clients
 * leaves through Drop, whether it is closed by Read, by Sweep, by its own socket signals or by the
 * destructor. The sweep timer starts only once Listen succeeds, and m_counts records why each
 * client was closed.
 */
#include "plant/modbus_server.h"

#include <QDateTime>
#include <QTcpSocket>
#include <algorithm>
#include <vector>

namespace vantorel::plant {

namespace {

constexpr int kHeaderBytes = 7;  // transaction id, protocol id, length, unit id
constexpr int kMinLength = 2;    // unit id and function code
constexpr int kMaxLength = 254;  // unit id and the largest PDU (253 bytes)
constexpr int kMaxBits = 2000;
constexpr int kMaxRegisters = 125;
constexpr int kMaxWriteCoils = 1968;
// The kernel's share of a client's unread replies: kept small, so the limit is mostly ours.
constexpr int kSendBuffer = 16 * 1024;

// Big-endian 16-bit value at `at` and `at + 1`, so the bytes 0x01 0x2C give 300; callers make sure
// both bytes exist.
int Word(const QByteArray& b, int at) {
    return (static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]);
}

// Appends the low 16 bits, high byte first: 300 appends 0x01 then 0x2C, and any higher bits are
// dropped.
void AppendWord(QByteArray& b, int value) {
    b.append(static_cast<char>((value >> 8) & 0xFF));
    b.append(static_cast<char>(value & 0xFF));
}

// The function code with its top bit set, then the code: function 3 with code 2 gives 0x83 0x02.
// Read recognises exceptions by that top bit.
QByteArray Exception(uint8_t function, uint8_t code) {
    QByteArray reply;
    reply.append(static_cast<char>(function | 0x80));
    reply.append(static_cast<char>(code));
    return reply;
}

// Packs the bits least significant first, bit i into byte i/8 at bit i%8. For example, 10 bits
// make 2 bytes, and bit 9 is bit 1 of the second byte. The unused high bits of the last byte stay
// 0.
QByteArray Bits(uint8_t function, const std::vector<bool>& bits) {
    QByteArray reply;
    reply.append(static_cast<char>(function));
    const int bytes = (static_cast<int>(bits.size()) + 7) / 8;
    reply.append(static_cast<char>(bytes));
    QByteArray packed(bytes, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i]) {
            packed[static_cast<int>(i / 8)] =
                static_cast<char>(packed[static_cast<int>(i / 8)] | (1 << (i % 8)));
        }
    }
    reply.append(packed);
    return reply;
}

}  // namespace

// Checks the size and counts of each request before the map is asked; a nonzero code from the map
// becomes an exception reply. It expects `pdu` to hold at least the function code, which Read's
// length check of at least 2 guarantees.
QByteArray AnswerPdu(const RegisterMap& map, const QByteArray& pdu, const QHostAddress& peer,
                     const CoilWrite& coilWrite) {
    const auto function = static_cast<uint8_t>(pdu[0]);
    switch (function) {
        case 1:
        case 2: {
            // Exactly the function code, a 2-byte address and a 2-byte count.
            if (pdu.size() != 5) {
                return Exception(function, kIllegalDataValue);
            }
            const int address = Word(pdu, 1);
            const int count = Word(pdu, 3);
            // A count of 0 or above 2000 is answered 0x03 without asking the map; kMaxBits also
            // sizes `raw`, so this check keeps the map within it.
            if (count < 1 || count > kMaxBits) {
                return Exception(function, kIllegalDataValue);
            }
            // Sized for the largest count; only the first `count` entries are filled and copied
            // into the reply.
            bool raw[kMaxBits];
            const uint8_t code = function == 1 ? map.ReadCoils(address, count, raw)
                                               : map.ReadDiscreteInputs(address, count, raw);
            if (code != 0) {
                return Exception(function, code);
            }
            return Bits(function, std::vector<bool>(raw, raw + count));
        }
        case 3:
        case 4: {
            if (pdu.size() != 5) {
                return Exception(function, kIllegalDataValue);
            }
            const int address = Word(pdu, 1);
            const int count = Word(pdu, 3);
            if (count < 1 || count > kMaxRegisters) {
                return Exception(function, kIllegalDataValue);
            }
            uint16_t regs[kMaxRegisters];
            // Codes 3 and 4 both read input registers. The map's own code, for example for a range
            // outside it, goes back as the exception code.
            if (const uint8_t code = map.ReadInputRegisters(address, count, regs); code != 0) {
                return Exception(function, code);
            }
            QByteArray reply;
            reply.append(static_cast<char>(function));
            // At most 125 registers, so the byte count is at most 250 and fits in one byte.
            reply.append(static_cast<char>(count * 2));
            for (int i = 0; i < count; ++i) {
                AppendWord(reply, regs[i]);
            }
            return reply;
        }
        case 5: {
            if (pdu.size() != 5) {
                return Exception(function, kIllegalDataValue);
            }
            // The value is checked before the address, so a bad value at a bad address answers
            // 0x03, not 0x02.
            const int value = Word(pdu, 3);
            if (value != 0xFF00 && value != 0x0000) {
                return Exception(function, kIllegalDataValue);
            }
            if (Word(pdu, 1) >= kCoilCount) {
                return Exception(function, kIllegalDataAddress);
            }
            // Without a handler every write is answered 0x01, which Read counts as a refused
            // write. A taken write echoes the request PDU unchanged.
            const uint8_t code =
                coilWrite ? coilWrite(peer, Word(pdu, 1), value == 0xFF00) : kIllegalFunction;
            return code != 0 ? Exception(function, code) : pdu;
        }
        case 15: {
            // Function code, address, count and byte count must all be present before pdu[5] is
            // read.
            if (pdu.size() < 6) {
                return Exception(function, kIllegalDataValue);
            }
            const int address = Word(pdu, 1);
            const int count = Word(pdu, 3);
            const int bytes = static_cast<uint8_t>(pdu[5]);
            // The byte count must match the coil count exactly, and the data must fill the rest:
            // 10 coils need 2 data bytes and a PDU of 8 bytes.
            if (count < 1 || count > kMaxWriteCoils || bytes != (count + 7) / 8 || pdu.size() != 6 + bytes) {
                return Exception(function, kIllegalDataValue);
            }
            // The whole range is checked before any coil acts: a write that reaches past the map
            // does nothing at all.
            if (address + count > kCoilCount) {
                return Exception(function, kIllegalDataAddress);
            }
            // Coils go to the handler one at a time in address order. The first nonzero code ends
            // the loop, after the earlier coils of the same request have already been handled.
            for (int i = 0; i < count; ++i) {
                // The same packing as Bits: coil i is bit i%8 of data byte i/8.
                const bool on = (static_cast<uint8_t>(pdu[6 + i / 8]) >> (i % 8)) & 1;
                const uint8_t code = coilWrite ? coilWrite(peer, address + i, on) : kIllegalFunction;
                if (code != 0) {
                    return Exception(function, code);
                }
            }
            // The reply to a multiple-coil write is the function code, address and count: the
            // first five bytes of the request.
            return pdu.left(5);
        }
        default:
            // Every other function code.
            return Exception(function, kIllegalFunction);
    }
}

ModbusServer::ModbusServer(const RegisterMap& map, ServerLimits limits, QObject* parent)
    : QObject(parent), m_map(map), m_limits(limits) {
    // Connections are taken as they come; those beyond the limit are closed at once.
    m_server.setMaxPendingConnections(std::max(30, m_limits.maxClients));
    // A burst of connections (a hundred PLCs and panels after a network outage) waits in the
    // system's queue to be taken and refused; with Qt's default of 50 the rest would be dropped
    // and retried by the clients seconds later.
    m_server.setListenBacklogSize(256);
    connect(&m_server, &QTcpServer::newConnection, this, &ModbusServer::Accept);
    // A quarter of the idle limit, kept between 50 and 1000 ms: 60000 ms gives 1000, and 100 ms
    // gives 50. A silent client is therefore closed between idleMs and idleMs plus one interval
    // after it last sent anything.
    m_sweep.setInterval(std::clamp(m_limits.idleMs / 4, 50, 1000));
    connect(&m_sweep, &QTimer::timeout, this, &ModbusServer::Sweep);
}

ModbusServer::~ModbusServer() {
    // Each Drop erases one entry, so the loop ends. Drop also cuts the sockets' connections to
    // this object before it goes.
    while (!m_clients.empty()) {
        Drop(m_clients.begin()->first);
    }
}

// The sweep starts only after a successful listen. The error text joins the address, the port and
// the server's own message.
bool ModbusServer::Listen(const QHostAddress& address, quint16 port, std::string* error) {
    if (!m_server.listen(address, port)) {
        if (error) {
            *error = "cannot listen on " + address.toString().toStdString() + ":" + std::to_string(port) +
                     ": " + m_server.errorString().toStdString();
        }
        return false;
    }
    m_sweep.start();
    return true;
}

void ModbusServer::Accept() {
    // One newConnection signal may stand for several connections, so the queue is drained until
    // empty.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A refused socket is aborted without entering m_clients, so Read and Drop never see it.
        if (static_cast<int>(m_clients.size()) >= m_limits.maxClients) {
            ++m_counts.refusedClients;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // With a small kernel buffer, unread replies stay in the socket's own write buffer, where
        // bytesToWrite in Read sees them and the unread limit applies. LowDelayOption turns off
        // Nagle's algorithm so each reply goes out at once.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBuffer);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The clock starts at accept, so a client that connects and never sends is swept after
        // idleMs.
        m_clients[socket].heardAt = QDateTime::currentMSecsSinceEpoch();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        // Both disconnected and errorOccurred lead to Drop; whichever comes second finds no entry
        // and returns.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { Drop(socket); });
    }
}

void ModbusServer::Read(QTcpSocket* socket) {
    // A signal delivered after Drop finds no entry and is ignored.
    const auto it = m_clients.find(socket);
    if (it == m_clients.end()) {
        return;
    }
    Client& client = it->second;
    // Any readyRead counts as hearing from the client, even when it completes no request.
    client.heardAt = QDateTime::currentMSecsSinceEpoch();
    // At most one request's bytes are ever kept: the rest waits in the socket until it is reached.
    while (true) {
        // Reads only the header bytes still missing, so the bytes of a following request stay in
        // the socket.
        if (client.in.size() < kHeaderBytes) {
            const QByteArray more = socket->read(kHeaderBytes - client.in.size());
            if (more.isEmpty()) {
                return;
            }
            client.in.append(more);
            continue;
        }
        // The length field counts the unit id and the PDU, so a whole frame is 6 + length bytes; a
        // length of 6 means 12 bytes.
        const int length = Word(client.in, 4);
        // A protocol id other than 0 or a length outside 2..254 leaves no way to find the next
        // frame, so the client is closed.
        if (Word(client.in, 2) != 0 || length < kMinLength || length > kMaxLength) {
            ++m_counts.brokenClients;
            Drop(socket);
            return;
        }
        if (client.in.size() < 6 + length) {
            const QByteArray more = socket->read(6 + length - client.in.size());
            if (more.isEmpty()) {
                return;
            }
            client.in.append(more);
            continue;
        }
        // Copied and cleared so that the next loop pass starts a new request.
        const QByteArray request = client.in;
        client.in.clear();
        if (m_beforeAnswer) {
            m_beforeAnswer();
        }
        const QByteArray pdu =
            AnswerPdu(m_map, request.mid(kHeaderBytes), socket->peerAddress(), m_coilWrite);
        ++m_counts.requests;
        // Exception PDUs are always two bytes, so pdu[1] exists whenever the top bit is set.
        if (static_cast<uint8_t>(pdu[0]) & 0x80) {
            ++m_counts.exceptions;
            // Counts 0x01 answers to codes 5 and 15, whether the coil handler refused the write or
            // none was set.
            if (static_cast<uint8_t>(pdu[1]) == kIllegalFunction &&
                (static_cast<uint8_t>(request[kHeaderBytes]) == 5 ||
                 static_cast<uint8_t>(request[kHeaderBytes]) == 15)) {
                ++m_counts.refusedWrites;
            }
        }
        QByteArray reply = request.left(4);  // transaction and protocol id as asked
        // The length field is the PDU plus the unit id byte.
        AppendWord(reply, static_cast<int>(pdu.size()) + 1);
        reply.append(request[6]);  // the unit id asked for, whichever it is
        reply.append(pdu);
        socket->write(reply);
        // After a Drop, `client` refers to an erased entry, so the loop must stop here.
        if (m_clients.count(socket) == 0) {
            return;  // it went away while the reply was handed over
        }
        // Replies the client does not read pile up in the write buffer; above unreadLimit (64 KiB
        // by default) the client is closed.
        if (socket->bytesToWrite() > m_limits.unreadLimit) {
            ++m_counts.slowClients;
            Drop(socket);
            return;
        }
    }
}

void ModbusServer::Drop(QTcpSocket* socket) {
    // Erasing first makes a second call, such as from the disconnected signal that abort can
    // raise, return at once.
    if (m_clients.erase(socket) == 0) {
        return;
    }
    socket->disconnect(this);
    socket->abort();
    // deleteLater, because Drop may run inside one of the socket's own signals.
    socket->deleteLater();
}

void ModbusServer::Sweep() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Sockets are collected first, because Drop erases from m_clients and would break the loop
    // over it.
    std::vector<QTcpSocket*> silent;
    for (const auto& [socket, client] : m_clients) {
        // Only a silence strictly longer than idleMs counts.
        if (now - client.heardAt > m_limits.idleMs) {
            silent.push_back(socket);
        }
    }
    for (QTcpSocket* socket : silent) {
        ++m_counts.silentClients;
        Drop(socket);
    }
}

}  // namespace vantorel::plant
