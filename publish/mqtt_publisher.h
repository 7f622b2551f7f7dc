// An MQTT publisher that never makes its caller wait: Publish() puts the message into a bounded
// queue and returns; a thread of its own feeds the queue to libmosquitto, whose network thread
// connects, sends and reconnects with a growing pause. When the broker is slow or away, the queue
// fills up to its limit and then loses its oldest messages, which are counted. The retained messages
// the broker has been given are given again on every reconnect (the birth): a broker that restarted
// without persistence, or another node after a fail-over, has forgotten them, and the last will may
// have replaced the status meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "publish/message_ring.h"
#include "publish/messages.h"
#include "publish/publish_settings.h"

struct mosquitto;

namespace vantorel::publish {

enum class LinkState {
    Off,           // not started, or finished
    Connecting,    // the first connection is being made (tried again after a growing pause)
    Reconnecting,  // the connection was lost; tried again after a pause that grows to kMaxBackoff
    Connected,
    Refused,  // the broker refused the client (user, password, client id); no further attempt
};

// Readings of one slot that the publisher dropped: seq `first` to `last`.
struct DroppedReadings {
    int slot = 0;
    uint64_t first = 0;
    uint64_t last = 0;
    bool operator==(const DroppedReadings&) const = default;
};
// The dropped readings are kept as this many runs at most; later runs are only counted.
inline constexpr std::size_t kMostDroppedRuns = 1000;

struct PublisherStatus {
    LinkState state = LinkState::Off;
    uint64_t dropped = 0;  // messages lost: the oldest beyond the queue limit, and unsent at the end
    uint64_t sent = 0;     // messages handed to the broker (QoS 1: acknowledged)
    std::size_t queued = 0;
    std::string error;  // why the last attempt failed, or why the broker refused
    // The readings on their own (status and run messages, and their repeats after a reconnect, are
    // not among them). Once Finish has returned, readingsSent + readingsDropped = readings.
    uint64_t readings = 0;                         // handed over by the run
    uint64_t readingsSent = 0;                     // QoS 1: acknowledged by the broker; QoS 0: written to it
    uint64_t readingsDropped = 0;                  // the oldest beyond the queue limit, and unsent at the end
    std::vector<DroppedReadings> droppedReadings;  // in the order they were dropped
    bool droppedRunsCut = false;                   // more runs were dropped than are kept
};

// Reconnect pauses: 1 s, doubled after each failure, at most this.
inline constexpr int kMaxBackoffSeconds = 16;
// Readings gathered on the caller's thread before they are handed to the queue in one go.
inline constexpr std::size_t kBatchReadings = 64;

class MqttPublisher {
  public:
    // `settings` as WithDefaults() gives them.
    explicit MqttPublisher(PublishSettings settings);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets the last will (`willTopic`, `willPayload`, retained) and starts connecting in the
    // background. false and the reason in `error` when the client cannot be set up at all (bad
    // URL, unreadable CA file); the connection itself is never waited for.
    bool Start(const std::string& willTopic, const std::string& willPayload, std::string* error);

    // Publish, PublishReading, Flush and Finish are called from one thread (the run's).

    // Topics and names are passed by address and must stay unchanged while the publisher lives: the
    // feeder thread reads them. (Reference counts shared with the feeder would cost every reply a
    // cache line moving between the cores.)

    // Queues one message, after the readings gathered so far; never blocks on the network.
    void Publish(const std::string* topic, std::string payload, bool retain);
    // Gathers one reading, to be written as JSON by the feeder thread, off the run's thread. `name`
    // takes the place of reading.name; `millisSinceEpoch` is the time of the reply. Readings are
    // handed to the queue kBatchReadings at a time, or earlier by Flush(): one lock per batch
    // instead of one per reply keeps the run's cost small when replies come flat out.
    void PublishReading(const std::string* topic, const Reading& reading, const std::string* name,
                        int64_t millisSinceEpoch);
    // Hands the readings gathered so far to the queue (the caller does so whenever it is about to
    // wait, so a reading never waits for the next reply).
    void Flush();

    // The end of the program: waits up to `timeoutMs` for the queue to drain while a connection is
    // possible, publishes the last message (the will's topic with `lastPayload`, retained), and
    // disconnects. What is still queued is counted as dropped.
    void Finish(const std::string& lastTopic, const std::string& lastPayload, int timeoutMs);

    [[nodiscard]] PublisherStatus Status() const;

  private:
    struct Message {
        const std::string* topic = nullptr;
        std::string payload;  // empty for a reading until the feeder writes it
        bool retain = false;
        bool isReading = false;
        Reading reading;  // its name points into `name`
        const std::string* name = nullptr;
        int64_t millis = 0;
    };
    // Moves the gathered readings into the queue; the oldest beyond its limit are dropped.
    // Returns whether the feeder should be woken. Called with m_mutex held.
    bool HandOverLocked();

    // What a message handed to libmosquitto was, for its acknowledgement or its loss.
    struct Sent {
        bool isReading = false;
        int slot = 0;
        uint64_t seq = 0;
    };
    // A message libmosquitto took under `mid`. Called with m_mutex held.
    void TrackLocked(int mid, const Sent& sent);
    // Counts a lost message. Called with m_mutex held.
    void DropLocked(const Sent& sent);
    void DropLocked(const Message& message);

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    // The first connection, tried again after a growing pause until it starts; false on Finish.
    bool ConnectFirst();
    void Feed();
    // Gives the broker the retained messages again after a (re)connect. Called by the feeder with
    // `lock` held; returns with it held.
    void PublishBirth(std::unique_lock<std::mutex>& lock);
    // Keeps `payload` as the topic's retained message for the next birth (feeder thread).
    void RememberRetained(const std::string* topic, std::string payload);

    PublishSettings m_settings;
    mosquitto* m_mosq = nullptr;
    std::string m_host;
    int m_port = 0;
    std::thread m_feeder;
    IsoClock m_feederClock;      // used by the feeder thread only
    bool m_loopStarted = false;  // set by the feeder thread before it feeds; read after joining it

    std::vector<Message> m_batch;  // readings gathered on the caller's thread, not yet queued

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    MessageRing<Message> m_queue;
    std::size_t m_inFlight = 0;
    // Messages libmosquitto took and has not yet acknowledged (QoS 1) or written (QoS 0), by
    // message id; and ids it reported before the feeder could enter them (its network thread may
    // be quicker than the return of mosquitto_publish).
    std::map<int, Sent> m_pending;
    std::set<int> m_earlyAcks;
    bool m_stopping = false;
    bool m_birthPending = false;  // a connection was made: the retained messages go first
    // The last retained payload handed to the broker on each topic, in the order the topics were
    // first used; written and read by the feeder thread only.
    std::vector<std::pair<const std::string*, std::string>> m_retained;
    PublisherStatus m_status;
    // The last error libmosquitto logged during a first connect attempt: why the attempt failed
    // (the certificate that did not verify), which its result code alone does not say.
    std::string m_attemptLog;
};

// The status texts the front ends show: "publishing: connecting", "publishing: connected",
// "publishing: reconnecting",
// "publishing: the broker refused the connection: ...", "publishing: stopped".
[[nodiscard]] std::string LinkStateText(const PublisherStatus& status);
// "publishing: N messages dropped".
[[nodiscard]] std::string DroppedText(uint64_t dropped);
// The readings' account at the end: "publishing: 1500 readings, 1500 sent", or with some dropped
// "publishing: 1500 readings, 1250 sent, 250 dropped" and "publishing: dropped readings: slot 1
// 120-369, slot 2 7" (", ..." when more runs were dropped than are kept).
[[nodiscard]] std::vector<std::string> ReadingsAccountText(const PublisherStatus& status);

}  // namespace vantorel::publish
