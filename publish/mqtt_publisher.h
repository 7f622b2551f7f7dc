// An MQTT publisher that never makes its caller wait: Publish() puts the message into a bounded
// queue and returns; a thread of its own feeds the queue to libmosquitto, whose network thread
// connects, sends and reconnects with a growing pause. When the broker is slow or away, the queue
// fills up to its limit and then loses its oldest messages, which are counted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

struct PublisherStatus {
    LinkState state = LinkState::Off;
    uint64_t dropped = 0;  // messages lost: the oldest beyond the queue limit, and unsent at the end
    uint64_t sent = 0;     // messages handed to the broker (QoS 1: acknowledged)
    std::size_t queued = 0;
    std::string error;  // why the last attempt failed, or why the broker refused
};

// Reconnect pauses: 1 s, doubled after each failure, at most this.
inline constexpr int kMaxBackoffSeconds = 16;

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

    // Queues one message; never blocks on the network. Thread-safe. Topics are shared: a reading's
    // topic is the same for every reply of its slot.
    void Publish(std::shared_ptr<const std::string> topic, std::string payload, bool retain);
    // Queues one reading, to be written as JSON by the feeder thread, off the run's thread. `name`
    // takes the place of reading.name; `millisSinceEpoch` is the time of the reply.
    void PublishReading(std::shared_ptr<const std::string> topic, const Reading& reading,
                        std::shared_ptr<const std::string> name, int64_t millisSinceEpoch);

    // The end of the program: waits up to `timeoutMs` for the queue to drain while a connection is
    // possible, publishes the last message (the will's topic with `lastPayload`, retained), and
    // disconnects. What is still queued is counted as dropped.
    void Finish(const std::string& lastTopic, const std::string& lastPayload, int timeoutMs);

    [[nodiscard]] PublisherStatus Status() const;

  private:
    struct Message {
        std::shared_ptr<const std::string> topic;
        std::string payload;  // empty for a reading until the feeder writes it
        bool retain = false;
        bool isReading = false;
        Reading reading;  // its name points into `name`
        std::shared_ptr<const std::string> name;
        int64_t millis = 0;
    };
    void Enqueue(Message message);

    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    // The first connection, tried again after a growing pause until it starts; false on Finish.
    bool ConnectFirst();
    void Feed();

    PublishSettings m_settings;
    mosquitto* m_mosq = nullptr;
    std::string m_host;
    int m_port = 0;
    std::thread m_feeder;
    IsoClock m_feederClock;      // used by the feeder thread only
    bool m_loopStarted = false;  // set by the feeder thread before it feeds; read after joining it

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Message> m_queue;
    std::size_t m_inFlight = 0;
    bool m_stopping = false;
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

}  // namespace vantorel::publish
