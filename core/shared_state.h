// The state the station's parts share: the eight sensor slots, the link working set, the frame
// buffers, the one decoded measurement record and the run flags. Everything runs on the one GUI
// thread, so none of it is locked.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/link_kinds.h"

namespace vantorel::core {

inline constexpr int kSlotCount = 8;    // slots are numbered 1..8
inline constexpr int kTestLink = 0;     // link index 0: the connection test panel's link
inline constexpr int kFrameWords = 18;  // words of one command or reply frame
inline constexpr int kFrameBytes = 36;  // bytes of one frame on the wire
inline constexpr int kBufferBytes = 1024;
inline constexpr int kValueHistory = 1000;  // GF values kept for the statistics
inline constexpr int kChartHistory = 3000;  // (value, upper, lower) triples for the chart

// Text limits, in bytes, of the fixed fields (without terminator). Paths have none of their own:
// a path is never cut (that would lead to another file); the platform refuses what it cannot take.
inline constexpr int kIpAddressMax = 255;
inline constexpr int kPortTextMax = 31;
inline constexpr int kStatusMax = 47;
inline constexpr int kSensorNameMax = 99;
inline constexpr int kProductParamMax = 99;

// Cuts a text to at most `max` bytes, never inside a UTF-8 character; every fixed-size field goes
// through this.
[[nodiscard]] std::string Bounded(std::string text, std::size_t max);

// One decoded data reply. There is one record; it holds the slot being read right now.
struct MeasurementRecord {
    uint16_t dataChRef = 0;
    uint16_t dataChDir = 0;
    uint16_t dataChDif = 0;
    uint16_t dataNorm = 0;
    uint16_t dataInt = 0;
    uint16_t dataGf = 0;
    uint16_t dataVec = 0;
    uint16_t dataTemp = 0;
    uint16_t dataGfRaw = 0;
    uint16_t dataPP = 0;
    uint16_t dataTrigger = 0;
    double dataGfDouble = 0.0;
    double dataPPDouble = 0.0;
};

// The TCP side of one link: index 0 is the test link, 1..8 the slots.
struct LinkState {
    uint16_t tcpcon = 0;            // 1 = the conversation is open
    int32_t tcp_hconversation = 0;  // handle of the conversation
    int32_t bytesToRead = 0;        // bytes of the current 36-byte reply still missing
    bool reconnecting = false;      // the conversation was lost during a run and is being made again
};

// Everything that exists once per slot.
struct SensorSlot {
    // Run-time copy of the slot's configuration, taken at every Start.
    int32_t enableSensor = 0;
    Protocol comProtocolSens = Protocol::Rs232;
    uint16_t compPortSens = 0;  // COM port number, 1 = first port
    uint16_t baudRateSens = 0;  // baud-rate index 0..4
    std::string ipBufSens;      // at most kIpAddressMax bytes
    int32_t portNumSens = 0;

    // The slot's TCP receive buffer; a reply is assembled in its first 36 bytes. In triggered
    // recording a serial slot's reply is gathered here too, with the link's bytesToRead as count.
    std::array<uint8_t, kBufferBytes> szReadBufTCP{};

    // Triggered recording keeps the slot's byte stream in step with the frame structure.
    bool inStep = false;
    bool discardBacklog = false;  // the first read after a pause keeps one reply of the backlog
    uint64_t droppedBytes = 0;    // bytes dropped this run because they could not start a reply
    uint64_t droppedShown = 0;    // the count the slot's status shows
    double droppedShownAt = 0.0;  // when it was shown (Timer seconds)

    // Live statistics and output of the current run.
    double anzDataSens = 0.0;
    std::array<double, kValueHistory> gfBufSens{};     // newest first
    std::array<double, kChartHistory> gfTolBufSens{};  // oldest first, triples
    std::string recordFileNameSens;                    // checked against the platform's limits at Start
    std::string sensorName;                            // at most kSensorNameMax bytes
    uint64_t lostLines = 0;                            // data lines that could not be written this run
    uint64_t lostShown = 0;                            // the lost-line count the slot's status shows

    // The slot's display group: what the operator sees and may edit during a run.
    std::string displayName;
    double displaySetValue = 0.0;
    double displayTolerance = 0.0;
};

struct SharedState {
    // Link index the link operations act on: 0 test link, 1..8 a slot.
    int32_t aktSensor = 0;

    std::array<LinkState, kSlotCount + 1> link{};
    std::array<SensorSlot, kSlotCount + 1> slot{};  // [1..8]; [0] unused

    // Working set of the link being opened or tested.
    Protocol comprotocol = Protocol::Rs232;
    uint16_t comport = 0;
    uint16_t baudrate = 0;
    std::string ipBuf;       // at most kIpAddressMax bytes
    std::string portNumStr;  // at most kPortTextMax bytes
    int32_t portNum = 0;
    int16_t ret = 0;
    std::string szStatus;  // at most kStatusMax bytes
    std::array<uint8_t, kFrameBytes> version{};
    int32_t dataSize = 0;
    int16_t nBytesW = 0;
    int32_t bytesRead = 0;
    int32_t dataReceived = 0;

    // Frames.
    uint16_t anzframe = 0;
    uint16_t sync = 0;
    uint16_t order = 0;
    std::array<uint8_t, kBufferBytes> szWriteBuf{};
    std::array<uint8_t, kBufferBytes> szReadBuf{};
    std::array<uint16_t, kFrameWords> databuf{};
    MeasurementRecord record;

    // Run flags and settings.
    int16_t recordPoll = 0;
    int16_t recordPause = 0;
    RecordMode recordMode = RecordMode::Counted;
    uint16_t recordInterval = 0;
    uint16_t recordValues = 0;
    uint16_t anzRecValues = 0;
    double recstart = 0.0;
    double tstart = 0.0;
    double tdiff = 0.0;

    // Run settings taken at Start.
    int32_t saveData = 0;
    std::array<int32_t, 10> saveDataColumn{};  // [1..9] = saveData1..saveData9
    std::array<std::string, 11> prodParaBuf;   // [1..10], at most kProductParamMax bytes

    std::string proj_dir;
    std::string file_name;  // the file a load, save or printout works on right now
    // The file the working configuration was last loaded from or saved to; empty while it holds
    // the defaults of no file. The records of a run name it (file_name also serves printing).
    std::string configFile;
    std::string outputBase;  // the run's output file names start with it (set at Start)

    // The test link's count and receive buffer are the shared ones.
    [[nodiscard]] int32_t& bytesToRead() { return link[kTestLink].bytesToRead; }
    [[nodiscard]] uint16_t& tcpcon() { return link[kTestLink].tcpcon; }
    [[nodiscard]] int32_t& tcp_hconversation() { return link[kTestLink].tcp_hconversation; }
    // Receive buffer of a link: the shared reply buffer for the test link, the slot's own otherwise.
    [[nodiscard]] uint8_t* ReceiveBuffer(int linkIndex) {
        return linkIndex == kTestLink ? szReadBuf.data() : slot[linkIndex].szReadBufTCP.data();
    }
};

// Sets the values the state has at program start: everything zeroed, then the few fixed initial
// values (frame length 18, sync 0x55, COM port 1 at baud-rate index 1, order 1, test link current).
void InitSharedState(SharedState& s);

[[nodiscard]] inline bool IsSlot(int n) {
    return n >= 1 && n <= kSlotCount;
}

}  // namespace vantorel::core
