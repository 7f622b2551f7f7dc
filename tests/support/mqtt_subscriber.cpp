/*
 * Wraps a mosquitto client whose network loop runs on its own thread. The constructor starts an
 * asynchronous connect. OnConnect subscribes once the broker accepts, and OnSubscribe and
 * OnMessage record under m_mutex and then wake m_changed. The Wait and read methods take the same
 * mutex from the test's thread. The callbacks get the object back through the user pointer handed
 * to mosquitto_new.
 */
#include "tests/support/mqtt_subscriber.h"

#include <mosquitto.h>

namespace vantorel::testing {

MqttSubscriber::MqttSubscriber(int port, std::string filter) : m_filter(std::move(filter)) {
    mosquitto_lib_init();
    // true asks for a clean session, and `this` becomes the `self` argument of every callback.
    m_mosq = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(m_mosq, &MqttSubscriber::OnConnect);
    mosquitto_subscribe_callback_set(m_mosq, &MqttSubscriber::OnSubscribe);
    mosquitto_message_callback_set(m_mosq, &MqttSubscriber::OnMessage);
    // Waits 1 s before each reconnect, with no growing backoff.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    // Keepalive is 30 s; the connection itself is made on the loop thread started next.
    mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_mosq);
}

MqttSubscriber::~MqttSubscriber() {
    // Disconnecting first lets the non-forced loop_stop return, since that stop waits for the loop
    // thread to end on its own.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

void MqttSubscriber::OnConnect(mosquitto* mosq, void* self, int rc) {
    auto* s = static_cast<MqttSubscriber*>(self);
    // Subscribing on every accepted connect (rc 0) renews the subscription after each automatic
    // reconnect.
    if (rc == 0) {
        mosquitto_subscribe(mosq, nullptr, s->m_filter.c_str(), 1);
    }
}

void MqttSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<MqttSubscriber*>(self);
    {
        std::lock_guard lock(s->m_mutex);
        s->m_subscribed = true;
    }
    s->m_changed.notify_all();
}

void MqttSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* s = static_cast<MqttSubscriber*>(self);
    {
        std::lock_guard lock(s->m_mutex);
        // The payload is copied by its length, so bytes such as NUL are kept.
        s->m_messages.push_back({message->topic,
                                 std::string(static_cast<const char*>(message->payload),
                                             static_cast<std::size_t>(message->payloadlen)),
                                 message->retain});
    }
    s->m_changed.notify_all();
}

bool MqttSubscriber::WaitSubscribed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_subscribed; });
}

bool MqttSubscriber::WaitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                             std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // `done` runs while the mutex is held, so it must not call Messages() or On(), which lock the
    // same mutex again.
    return m_changed.wait_for(lock, timeout, [&] { return done(m_messages); });
}

std::vector<ReceivedMessage> MqttSubscriber::Messages() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it while the loop thread keeps appending.
    return m_messages;
}

std::vector<ReceivedMessage> MqttSubscriber::On(const std::string& topic) const {
    std::lock_guard lock(m_mutex);
    std::vector<ReceivedMessage> matching;
    for (const ReceivedMessage& m : m_messages) {
        if (m.topic == topic) {
            matching.push_back(m);
        }
    }
    return matching;
}

}  // namespace vantorel::testing
