#include "sensorlink/serial_ports.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>
#include <cmath>
#include <vector>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#endif

namespace vantorel::sensorlink {

const char* SerialErrorText(int code) {
    switch (code) {
        case kComUnknownSystemError:
            return "Unknown system error";
        case kComInvalidPort:
            return "Invalid port number";
        case kComPortNotOpen:
            return "Port is not open";
        case kComIoError:
            return "Unknown I/0 error";
        case kComRs232Error:
            return "RS-232 error!";
        case kComNoPortFound:
            return "No serial port found";
        case kComCannotOpen:
            return "Cannot open port";
        case kComTimeout:
            return "Timeout";
        default:
            return "RS-232 error!";
    }
}

struct SerialPorts::Port {
    QSerialPort serial;
    int timeoutMs = 2000;
    std::string device;
    // Set when the device went away: the reason, and the bytes received before, still readable.
    std::string gone;
    QByteArray rest;
};

namespace {

// A pseudo-terminal has no modem lines; asking for them fails with "unsupported operation". That is
// no failure of the link, so such errors are cleared and ignored.
bool IsHarmless(QSerialPort::SerialPortError error) {
    return error == QSerialPort::NoError || error == QSerialPort::UnsupportedOperationError;
}

int OpenErrorCode(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return kComNoPortFound;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
            return kComCannotOpen;
        case QSerialPort::TimeoutError:
            return kComTimeout;
        case QSerialPort::ResourceError:
            return kComIoError;
        default:
            return kComRs232Error;
    }
}

#ifdef Q_OS_UNIX
// Why a terminal that hung up is unusable, as the system says it: asking for its input queue
// fails with the reason (EIO for a pseudo-terminal whose other end closed, or a pulled adapter).
std::string HangUpReason(int fd) {
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) < 0) {
        return std::strerror(errno);
    }
    return "the device hung up";
}
#endif

}  // namespace

SerialPorts::SerialPorts() = default;
SerialPorts::~SerialPorts() = default;

SerialPorts::Port* SerialPorts::Find(int port) const {
    auto it = m_ports.find(port);
    return it == m_ports.end() ? nullptr : it->second.get();
}

bool SerialPorts::IsOpen(int port) const {
    Port* p = Find(port);
    return p != nullptr && p->serial.isOpen();
}

bool SerialPorts::IsGone(int port) const {
    Port* p = Find(port);
    return p != nullptr && !p->gone.empty();
}

std::string SerialPorts::GoneReason(int port) const {
    Port* p = Find(port);
    return p != nullptr ? p->gone : std::string();
}

std::string SerialPorts::DeviceName(int port) const {
    Port* p = Find(port);
    return p != nullptr ? p->device : std::string();
}

void SerialPorts::MarkGone(int port, const std::string& reason) {
    Port* p = Find(port);
    if (p == nullptr || !p->gone.empty()) {
        return;
    }
    p->gone = reason.empty() ? "the device went away" : reason;
    // Closing removes the port from the event loop: a hung-up terminal reports itself readable
    // forever, and left open it would keep the loop (and a core) busy.
    p->rest = p->serial.readAll();
    p->serial.close();
    emit portGone(port);
}

void SerialPorts::CheckForGonePorts() {
#ifdef Q_OS_UNIX
    std::vector<pollfd> fds;
    std::vector<int> ports;
    for (const auto& [port, p] : m_ports) {
        if (p->gone.empty() && p->serial.isOpen() && p->serial.handle() >= 0) {
            fds.push_back({p->serial.handle(), POLLIN, 0});
            ports.push_back(port);
        }
    }
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0) {
        return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            MarkGone(ports[i], HangUpReason(fds[i].fd));
        }
    }
#endif
}

long SerialPorts::BaudRate(int port) const {
    Port* p = Find(port);
    return p != nullptr && p->serial.isOpen() ? p->serial.baudRate() : 0;
}

int SerialPorts::OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                               int stopBits, int inputQueue, int /*outputQueue*/) {
    if (port < 1 || port > 255) {
        m_lastOpenError = "COM" + std::to_string(port) + ": no such port number (1 to 255)";
        return kComInvalidPort;
    }
    const std::string device = deviceName.empty() ? m_map.DevicePath(port) : deviceName;
    if (IsOpen(port)) {
        m_lastOpenError = device + ": already open";
        return kComCannotOpen;
    }
    auto entry = std::make_unique<Port>();
    QSerialPort& sp = entry->serial;
    sp.setPortName(QString::fromStdString(device));
    if (!sp.open(QIODevice::ReadWrite)) {
        m_lastOpenError = device + ": " + sp.errorString().toStdString();
        return OpenErrorCode(sp.error());
    }
    const bool configured = sp.setBaudRate(static_cast<qint32>(baud)) &&
                            sp.setParity(parity == 0 ? QSerialPort::NoParity : QSerialPort::EvenParity) &&
                            sp.setDataBits(static_cast<QSerialPort::DataBits>(std::clamp(dataBits, 5, 8))) &&
                            sp.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    if (!configured && !IsHarmless(sp.error())) {
        const int code = kComRs232Error;
        m_lastOpenError = device + ": " + sp.errorString().toStdString();
        sp.close();
        return code;
    }
    sp.clearError();
    // The input queue holds this many bytes; more stays with the operating system until read.
    sp.setReadBufferSize(std::max(inputQueue, 0));
    connect(&sp, &QSerialPort::readyRead, this, [this, port] { emit bytesArrived(port); });
    // Qt reports a device that went away as a resource error (a write to it, or on Windows).
    connect(&sp, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError error) {
        Port* p = Find(port);
        if (error == QSerialPort::ResourceError && p != nullptr) {
            MarkGone(port, p->serial.errorString().toStdString());
        }
    });
    entry->device = device;
    m_ports[port] = std::move(entry);
    // Every time the event loop is about to sleep, the open ports are asked whether they hung up.
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!m_watching && dispatcher != nullptr) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &SerialPorts::CheckForGonePorts);
        m_watching = true;
    }
    return 0;
}

int SerialPorts::CloseCom(int port) {
    auto it = m_ports.find(port);
    if (it == m_ports.end()) {
        return kComPortNotOpen;
    }
    it->second->serial.close();
    m_ports.erase(it);
    return 0;
}

int SerialPorts::SetComTime(int port, double seconds) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    p->timeoutMs = static_cast<int>(std::lround(seconds * 1000.0));
    return 0;
}

int SerialPorts::FlushInQ(int port) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    if (!p->gone.empty()) {
        p->rest.clear();
        return kComIoError;
    }
    // Bytes the operating system already holds are taken in first, so that they are discarded too.
    p->serial.waitForReadyRead(0);
    p->serial.clear(QSerialPort::Input);
    p->serial.readAll();
    p->serial.clearError();
    return 0;
}

int SerialPorts::FlushOutQ(int port) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    if (!p->gone.empty()) {
        return kComIoError;
    }
    p->serial.clear(QSerialPort::Output);
    p->serial.clearError();
    return 0;
}

int SerialPorts::SetCTSMode(int port, int mode) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    if (!p->gone.empty()) {
        return kComIoError;
    }
    const bool ok =
        p->serial.setFlowControl(mode == 0 ? QSerialPort::NoFlowControl : QSerialPort::HardwareControl);
    if (!ok && !IsHarmless(p->serial.error())) {
        return kComRs232Error;
    }
    p->serial.clearError();
    return 0;
}

int SerialPorts::ComWrt(int port, const uint8_t* data, int count) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    if (!p->gone.empty()) {
        return kComIoError;
    }
    const qint64 written = p->serial.write(reinterpret_cast<const char*>(data), count);
    if (written < 0) {
        return kComIoError;
    }
    if (p->serial.bytesToWrite() > 0 && !p->serial.waitForBytesWritten(p->timeoutMs) &&
        p->serial.bytesToWrite() > 0) {
        return kComTimeout;
    }
    return static_cast<int>(written);
}

int SerialPorts::ComRd(int port, uint8_t* buffer, int count) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    if (!p->gone.empty()) {
        const int n = static_cast<int>(std::min<qint64>(std::max(count, 0), p->rest.size()));
        if (n == 0) {
            return kComIoError;
        }
        std::copy_n(p->rest.constData(), n, buffer);
        p->rest.remove(0, n);
        return n;
    }
    int got = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (got < count) {
        const qint64 n = p->serial.read(reinterpret_cast<char*>(buffer) + got, count - got);
        if (n < 0) {
            return got > 0 ? got : kComIoError;
        }
        got += static_cast<int>(n);
        if (got >= count) {
            break;
        }
        const qint64 left = p->timeoutMs - elapsed.elapsed();
        if (left <= 0 || !p->serial.waitForReadyRead(static_cast<int>(left))) {
            break;
        }
    }
    return got;
}

int SerialPorts::GetInQLen(int port) {
    Port* p = Find(port);
    if (p == nullptr) {
        return kComPortNotOpen;
    }
    // Take in what the operating system holds without blocking, so the length is current even when
    // no event has been processed since the bytes arrived.
    if (p->gone.empty() && p->serial.bytesAvailable() < p->serial.readBufferSize()) {
        p->serial.waitForReadyRead(0);
    }
    if (!p->gone.empty()) {
        return p->rest.isEmpty() ? kComIoError : static_cast<int>(p->rest.size());
    }
    return static_cast<int>(std::min<qint64>(p->serial.bytesAvailable(), INT32_MAX));
}

}  // namespace vantorel::sensorlink
