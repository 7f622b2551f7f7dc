// Our serial port library over QSerialPort: ports addressed by COM number, opened with explicit
// settings, with flushing of each queue, the input-queue length, and blocking reads and writes
// bounded by a time-out. Results follow the serial error codes (negative = failure). A port whose
// device goes away while it is open (a USB adapter pulled, the other end of a pseudo-terminal
// closed) is noticed by the event loop, closed at once, and remembered as gone with the reason.
#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "sensorlink/com_port_map.h"

class QSerialPort;

namespace vantorel::sensorlink {

// Result codes of the serial library.
inline constexpr int kComUnknownSystemError = -1;
inline constexpr int kComInvalidPort = -2;
inline constexpr int kComPortNotOpen = -3;
inline constexpr int kComIoError = -4;
inline constexpr int kComRs232Error = -5;
inline constexpr int kComNoPortFound = -6;
inline constexpr int kComCannotOpen = -7;
inline constexpr int kComTimeout = -99;

// The fixed text for a serial result code.
[[nodiscard]] const char* SerialErrorText(int code);

class SerialPorts : public QObject {
    Q_OBJECT
  public:
    SerialPorts();
    ~SerialPorts() override;

    // Where COM numbers lead; replaced when the program directory's map is loaded.
    void SetPortMap(ComPortMap map) { m_map = std::move(map); }
    [[nodiscard]] const ComPortMap& PortMap() const { return m_map; }

    // The device and the system's reason of the last open that failed ("/dev/ttyS9: No such file or
    // directory"), for messages; empty when none failed.
    [[nodiscard]] const std::string& LastOpenError() const { return m_lastOpenError; }

    // Opens port `port` (an empty device name takes the mapped device). parity 0 = none.
    int OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                      int stopBits, int inputQueue, int outputQueue);
    int CloseCom(int port);
    int SetComTime(int port, double seconds);
    int FlushInQ(int port);
    int FlushOutQ(int port);
    int SetCTSMode(int port, int mode);
    // Bytes written, or a negative code.
    int ComWrt(int port, const uint8_t* data, int count);
    // Bytes read (fewer than asked only on time-out), or a negative code.
    int ComRd(int port, uint8_t* buffer, int count);
    // Bytes waiting in the input queue, or a negative code.
    int GetInQLen(int port);
    [[nodiscard]] bool IsOpen(int port) const;
    // The baud rate an open port runs at; 0 when it is not open.
    [[nodiscard]] long BaudRate(int port) const;
    // Whether the port's device went away while it was open. Bytes received before that can still
    // be read; after them every call fails with kComIoError, until CloseCom forgets the port.
    [[nodiscard]] bool IsGone(int port) const;
    // The system's reason why the port went ("Input/output error"); empty while it is there.
    [[nodiscard]] std::string GoneReason(int port) const;
    // The device a port was opened on; empty when it was not opened.
    [[nodiscard]] std::string DeviceName(int port) const;

  signals:
    // Bytes arrived on a port; waits that watch input queues wake on it.
    void bytesArrived(int port);
    // The port's device went away; waits that watch the port wake on it.
    void portGone(int port);

  private:
    struct Port;
    Port* Find(int port) const;
    // Looks for open ports whose device hung up; runs each time the event loop would sleep.
    void CheckForGonePorts();
    void MarkGone(int port, const std::string& reason);

    ComPortMap m_map;
    std::map<int, std::unique_ptr<Port>> m_ports;
    std::string m_lastOpenError;
    bool m_watching = false;
};

}  // namespace vantorel::sensorlink
