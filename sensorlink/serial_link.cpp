#include "sensorlink/serial_link.h"

namespace vantorel::sensorlink {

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

void InitRS232(core::Station& st) {
    core::SharedState& s = st.s();
    // A port opened earlier, by any link, is closed before it is opened again.
    st.serial.CloseCom(s.comport);
    const long baud = BaudRateForIndex(s.baudrate);
    s.ret =
        static_cast<int16_t>(st.serial.OpenComConfig(s.comport, "", baud, 0, 8, 1, kQueueBytes, kQueueBytes));
    if (s.ret >= 0) {
        st.serial.SetComTime(s.comport, kPortTimeoutSeconds);
        st.serial.FlushInQ(s.comport);
        st.serial.FlushOutQ(s.comport);
        st.serial.SetCTSMode(s.comport, 0);
    } else {
        s.szStatus = core::Bounded(SerialErrorText(s.ret), core::kStatusMax);
    }
}

int SendFrameSerial(core::Station& st, int port) {
    core::SharedState& s = st.s();
    st.serial.FlushInQ(port);
    st.serial.FlushOutQ(port);
    return st.serial.ComWrt(port, s.szWriteBuf.data(), 2 * s.anzframe);
}

}  // namespace vantorel::sensorlink
