/*
 * Opens a sensor's serial port with the station's fixed line settings and sends command frames on
 * it. InitRS232 opens the working set's comport and baudrate and leaves the result in ret, plus an
 * error text in szStatus on failure.
 */
#include "sensorlink/serial_link.h"

namespace vantorel::sensorlink {

// Any index outside 0..4 falls back to 19200; index 7 gives 19200.
long BaudRateForIndex(int index) {
    switch (index) {
        case 0:
            return 9600;
        case 1:
            return 19200;
        case 2:
            return 38400;
        case 3:
            return 57600;
        case 4:
            return 115200;
        default:
            return 19200;
    }
}

int OpenSensorPort(LinkContext& st, int port, int baudIndex) {
    // A port opened earlier, by any link, is closed before it is opened again.
    st.serial.CloseCom(port);
    const long baud = BaudRateForIndex(baudIndex);
    // An empty device name makes the port map choose the device path. Parity 0 means no parity,
    // with 8 data bits, one stop bit and a 1024-byte input queue.
    const int result = st.serial.OpenComConfig(port, "", baud, 0, 8, 1, kQueueBytes, kQueueBytes);
    if (result >= 0) {
        // The settings are applied only after a successful open. The 2.0 s timeout becomes the
        // 2000 ms limit of later writes and reads.
        st.serial.SetComTime(port, kPortTimeoutSeconds);
        st.serial.FlushInQ(port);
        st.serial.FlushOutQ(port);
        st.serial.SetCTSMode(port, 0);
    }
    return result;
}

void InitRS232(LinkContext& st) {
    core::SharedState& s = st.s();
    s.ret = static_cast<int16_t>(OpenSensorPort(st, s.comport, s.baudrate));
    if (s.ret < 0) {
        s.szStatus = core::Bounded(SerialErrorText(s.ret), core::kStatusMax);
    }
}

std::string GonePortText(LinkContext& st, int port) {
    return "COM" + std::to_string(port) + " (" + st.serial.DeviceName(port) +
           ") gone: " + st.serial.GoneReason(port);
}

int SendFrameSerial(LinkContext& st, int port) {
    core::SharedState& s = st.s();
    st.serial.FlushInQ(port);
    st.serial.FlushOutQ(port);
    // Sends 2 × anzframe bytes; 18 words give 36 bytes.
    return st.serial.ComWrt(port, s.szWriteBuf.data(), 2 * s.anzframe);
}

}  // namespace vantorel::sensorlink
