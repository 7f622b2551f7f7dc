// Pseudo-terminal transport. The line is put in raw mode on the master before anyone opens the
// slave: otherwise echo and CR/LF translation would change the frames' bytes.
#include "tools/sensorsim/pty_transport.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantorel::sensorsim {

namespace {

// How long to leave the master alone after it reported that no slave is open.
constexpr int kReadRetryMs = 50;

QString SystemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PtyTransport::~PtyTransport() {
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_slave >= 0) {
        ::close(m_slave);
    }
    if (m_master >= 0) {
        ::close(m_master);
    }
}

bool PtyTransport::open(QString* error) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        *error = SystemError("posix_openpt");
        return false;
    }
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = SystemError("grantpt/unlockpt");
        return false;
    }
    const char* name = ::ptsname(m_master);
    if (name == nullptr) {
        *error = SystemError("ptsname");
        return false;
    }
    m_device = QString::fromLocal8Bit(name);
    termios tio{};
    if (::tcgetattr(m_master, &tio) != 0) {
        *error = SystemError("tcgetattr");
        return false;
    }
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_master, TCSANOW, &tio) != 0) {
        *error = SystemError("tcsetattr");
        return false;
    }
    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = SystemError("fcntl");
        return false;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // Holding a slave descriptor of our own keeps the line alive while the station has it closed:
    // reads on the master would otherwise fail with EIO, and what was written would be lost.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        *error = SystemError("open slave");
        return false;
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyTransport::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyTransport::onWritable);
    m_readRetry.setSingleShot(true);
    m_readRetry.setInterval(kReadRetryMs);
    connect(&m_readRetry, &QTimer::timeout, this, [this] { m_readNotifier->setEnabled(true); });
    return true;
}

void PtyTransport::onReadable() {
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // EIO: no slave open. Our own slave descriptor should prevent it; if it happens anyway,
            // wait a little instead of being woken for the same condition again at once.
            m_readNotifier->setEnabled(false);
            m_readRetry.start();
        }
        break;
    }
    if (!bytes.isEmpty()) {
        emit received(bytes);
    }
}

void PtyTransport::write(const QByteArray& bytes) {
    m_out.append(bytes);
    flush();
}

void PtyTransport::onWritable() {
    if (flush()) {
        emit drained();
    }
}

bool PtyTransport::flush() {
    qsizetype written = 0;
    while (written < m_out.size()) {
        const ssize_t n =
            ::write(m_master, m_out.constData() + written, static_cast<size_t>(m_out.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // The line is gone; what was queued can never be delivered.
            written = m_out.size();
        }
    }
    m_out.remove(0, written);
    m_writeNotifier->setEnabled(!m_out.isEmpty());
    return written > 0;
}

}  // namespace vantorel::sensorsim
