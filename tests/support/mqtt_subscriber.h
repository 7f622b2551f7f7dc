// A real MQTT client that subscribes to a topic filter and keeps every message it receives, for
// tests that check what the station published. It reconnects (and subscribes again) by itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace vantorel::testing {

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class MqttSubscriber {
  public:
    // Connects to 127.0.0.1:port and subscribes to `filter` with QoS 1; Wait for Subscribed().
    MqttSubscriber(int port, std::string filter);
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // Waits until the subscription is acknowledged (after every reconnect anew).
    bool WaitSubscribed(std::chrono::milliseconds timeout);
    // Waits until `done` holds for the messages received so far; false at the deadline.
    bool WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                 std::chrono::milliseconds timeout);
    [[nodiscard]] std::vector<ReceivedMessage> Messages() const;
    // The messages on one topic, in the order received.
    [[nodiscard]] std::vector<ReceivedMessage> On(const std::string& topic) const;

  private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::string m_filter;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
    bool m_subscribed = false;
};

}  // namespace vantorel::testing
