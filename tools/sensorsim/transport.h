// What a sensor needs of its link, so the protocol logic is the same over TCP and a serial line.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace vantorel::sensorsim {

class Transport : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Whether anyone can receive what is written now.
    [[nodiscard]] virtual bool hasPeer() const = 0;
    // Bytes accepted by write() but not yet handed to the operating system.
    [[nodiscard]] virtual qint64 backlog() const = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Ends the conversation with the current peer after what was written has gone out.
    virtual void dropPeer() = 0;

  signals:
    void peerConnected(const QString& who);
    void peerGone();
    void received(const QByteArray& bytes);
    // The backlog went down: the link takes more.
    void drained();
};

}  // namespace vantorel::sensorsim
