/*
 * Publishes MQTT messages without making the run's thread wait. Publish and PublishReading gather
 * messages in m_batch on the caller's thread, and HandOverLocked moves them under m_mutex into the
 * bounded ring m_queue. A feeder thread started by Start connects, then pops, formats and passes
 * each message to libmosquitto while m_inFlight stays under kMaxInFlight. libmosquitto's network
 * thread calls OnConnect, OnDisconnect, OnPublish and OnLog, which update m_status, m_pending and
 * m_earlyAcks under the same mutex and wake waiters through m_changed. Start must come first;
 * Finish drains the queue, sends the last retained message and counts what is left over as
 * dropped.
 */
#include "publish/mqtt_publisher.h"

#include <mosquitto.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/shared_state.h"

namespace vantorel::publish {

namespace {

// Messages handed to libmosquitto but not yet sent (QoS 0) or acknowledged (QoS 1). Beyond this the
// messages wait in our queue, where the limit holds.
constexpr std::size_t kMaxInFlight = 100;
// Seconds between keep-alive pings, passed to each mosquitto_connect_async call in ConnectFirst.
constexpr int kKeepAliveSeconds = 30;
// A positive nice value lowers the calling thread's scheduling priority.
constexpr int kPublishingNice = 10;

// Publishing is best effort; recording comes first. Both publishing threads yield the processor to
// the run's thread when they compete for it.
void LowerThisThreadsPriority() {
    // thread_local, so each thread makes the system call once. That covers the feeder and
    // libmosquitto's network thread, which comes here through OnConnect on every connect.
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kPublishingNice);
    }
}

void InitLibraryOnce() {
    // libmosquitto's global set-up runs once per process, however many publishers call Start;
    // mosquitto_new relies on it.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

// m_settings is declared before m_queue, so it is already moved in when the ring takes its
// capacity from queueLimit.
MqttPublisher::MqttPublisher(PublishSettings settings)
    : m_settings(std::move(settings)), m_queue(m_settings.queueLimit) {}

// Sets m_stopping under the lock and wakes the feeder, which then leaves ConnectFirst's pause or
// Feed's wait. Joining it before touching m_mosq keeps it from publishing on a client being
// destroyed. The network loop is stopped only if the feeder started it.
MqttPublisher::~MqttPublisher() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_feeder.joinable()) {
        m_feeder.join();
    }
    if (m_mosq) {
        if (m_loopStarted) {
            mosquitto_disconnect(m_mosq);
            // With force false, libmosquitto waits for its network thread to end on its own after
            // the disconnect.
            mosquitto_loop_stop(m_mosq, false);
        }
        mosquitto_destroy(m_mosq);
    }
}

bool MqttPublisher::Start(const std::string& willTopic, const std::string& willPayload, std::string* error) {
    // Each set-up failure writes its reason to error, when given, and returns false; no thread has
    // been started then, and the destructor frees m_mosq.
    const auto fail = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    // ParseBrokerUrl writes error itself, so fail is not used here.
    const std::optional<BrokerAddress> address = ParseBrokerUrl(m_settings.url, error);
    if (!address) {
        return false;
    }
    InitLibraryOnce();
    // Clean session is true; this is the user data that libmosquitto hands back to the static
    // callbacks as self.
    m_mosq = mosquitto_new(m_settings.clientId.c_str(), true, this);
    if (!m_mosq) {
        return fail("cannot create the MQTT client");
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // libmosquitto's own window is set to kMaxInFlight, the same limit the feeder keeps.
    mosquitto_max_inflight_messages_set(m_mosq, static_cast<unsigned>(kMaxInFlight));
    // Reconnect pauses start at 1 s and double (exponential true) up to kMaxBackoffSeconds: 1, 2,
    // 4, 8, 16, 16 s.
    mosquitto_reconnect_delay_set(m_mosq, 1, kMaxBackoffSeconds, true);
    mosquitto_connect_callback_set(m_mosq, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttPublisher::OnPublish);
    mosquitto_log_callback_set(m_mosq, &MqttPublisher::OnLog);
    if (!m_settings.user.empty() || !m_settings.password.empty()) {
        // An empty password is passed as null, so only the user name is sent.
        const char* password = m_settings.password.empty() ? nullptr : m_settings.password.c_str();
        if (mosquitto_username_pw_set(m_mosq, m_settings.user.c_str(), password) != MOSQ_ERR_SUCCESS) {
            return fail("the user name is not valid UTF-8");
        }
    }
    if (address->tls) {
        const char* caFile = m_settings.caFile.empty() ? nullptr : m_settings.caFile.c_str();
        // Without a CA file, the system's certificate directory is used to verify the broker.
        const char* caPath = caFile ? nullptr : "/etc/ssl/certs";
        const int rc = mosquitto_tls_set(m_mosq, caFile, caPath, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            return fail(std::string("TLS set-up: ") + mosquitto_strerror(rc) +
                        (caFile ? " (CA file " + m_settings.caFile + ")" : std::string()));
        }
    }
    // The will is retained at the configured QoS, so after an unexpected disconnect the broker
    // keeps it on willTopic.
    const int willRc = mosquitto_will_set(m_mosq, willTopic.c_str(), static_cast<int>(willPayload.size()),
                                          willPayload.data(), m_settings.qos, true);
    if (willRc != MOSQ_ERR_SUCCESS) {
        return fail(std::string("last will: ") + mosquitto_strerror(willRc));
    }
    // Copied for the feeder, which connects with them after Start has returned.
    m_host = address->host;
    m_port = address->port;
    {
        std::lock_guard lock(m_mutex);
        m_status.state = LinkState::Connecting;
    }
    // Name look-up and the first connection happen in the feeder thread, never in the caller's.
    m_feeder = std::thread([this] {
        // Feed runs only after ConnectFirst succeeds. ConnectFirst returns false only on stopping
        // or when the network thread cannot start.
        LowerThisThreadsPriority();
        if (ConnectFirst()) {
            Feed();
        }
    });
    return true;
}

// Returns true once mosquitto_connect_async succeeded and the network thread runs. The pause after
// each failed attempt doubles from 1 s up to kMaxBackoffSeconds: 1, 2, 4, 8, 16, 16 s.
bool MqttPublisher::ConnectFirst() {
    // Once connected, libmosquitto's network thread reconnects by itself; a first attempt that
    // fails at once (no broker on a local port, an unknown host) is ours to repeat.
    int pause = 1;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // Cleared before each attempt, so the reported error holds only what OnLog recorded
            // for this one.
            m_attemptLog.clear();
        }
        // The lock is not held here: OnLog may run inside this call on this thread, and it takes
        // m_mutex itself.
        const int rc = mosquitto_connect_async(m_mosq, m_host.c_str(), m_port, kKeepAliveSeconds);
        std::unique_lock lock(m_mutex);
        if (rc == MOSQ_ERR_SUCCESS) {
            // If the loop cannot start, the state becomes Off with a reason, and the feeder ends
            // without feeding.
            if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
                m_status.state = LinkState::Off;
                m_status.error = "cannot start the MQTT network thread";
                return false;
            }
            m_loopStarted = true;
            return true;
        }
        // MOSQ_ERR_ERRNO means the reason is a system error, read from errno.
        m_status.error = rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : mosquitto_strerror(rc);
        if (!m_attemptLog.empty()) {
            // A TLS handshake that fails at once fails inside the connect call: its reason was logged.
            m_status.error += " (" + m_attemptLog + ")";
        }
        // wait_for with a predicate returns true only when m_stopping was set, which ends the
        // attempts at once instead of after the pause.
        if (m_changed.wait_for(lock, std::chrono::seconds(pause), [&] { return m_stopping; })) {
            return false;
        }
        pause = std::min(pause * 2, kMaxBackoffSeconds);
    }
}

// The message is appended after the gathered readings, and Flush hands the whole batch over in
// order.
void MqttPublisher::Publish(const std::string* topic, std::string payload, bool retain) {
    Message message;
    message.topic = topic;
    message.payload = std::move(payload);
    message.retain = retain;
    m_batch.push_back(std::move(message));
    Flush();  // status and run messages go at once, behind the readings before them
}

void MqttPublisher::PublishReading(const std::string* topic, const Reading& reading, const std::string* name,
                                   int64_t millisSinceEpoch) {
    // The reading is built in place; the feeder writes its JSON later, off this thread.
    Message& message = m_batch.emplace_back();
    message.topic = topic;
    message.isReading = true;
    message.reading = reading;
    message.name = name;
    message.millis = millisSinceEpoch;
    // Handing over every kBatchReadings readings costs one lock per 64 readings.
    if (m_batch.size() >= kBatchReadings) {
        Flush();
    }
}

void MqttPublisher::Flush() {
    // An empty batch costs nothing, not even the lock. The notify comes after the lock is
    // released, so the woken feeder does not block on it at once.
    if (m_batch.empty()) {
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        wake = HandOverLocked();
    }
    if (wake) {
        m_changed.notify_all();
    }
}

// Every loss counts in dropped. A reading also counts in readingsDropped and in runs of
// consecutive seqs per slot. Example: with runs slot 1 120-130 and slot 2 7 last, dropping slot 1
// seq 131 extends the first run to 120-131. Dropping seq 140 instead finds it not contiguous and
// adds slot 1 140-140.
void MqttPublisher::DropLocked(const Sent& sent) {
    ++m_status.dropped;
    if (!sent.isReading) {
        return;
    }
    ++m_status.readingsDropped;
    std::vector<DroppedReadings>& runs = m_status.droppedReadings;
    // The run this one continues is one of the last few: the slots' readings are interleaved.
    const std::size_t look = std::min<std::size_t>(runs.size(), core::kSlotCount);
    for (std::size_t i = runs.size(); i > runs.size() - look; --i) {
        DroppedReadings& run = runs[i - 1];
        if (run.slot == sent.slot) {
            if (run.last + 1 == sent.seq) {
                run.last = sent.seq;
                return;
            }
            break;
        }
    }
    // Past kMostDroppedRuns, new runs are no longer kept (they are still counted in
    // readingsDropped); droppedRunsCut makes ReadingsAccountText end with ", ...".
    if (runs.size() < kMostDroppedRuns) {
        runs.push_back(DroppedReadings{sent.slot, sent.seq, sent.seq});
    } else {
        m_status.droppedRunsCut = true;
    }
}

void MqttPublisher::DropLocked(const Message& message) {
    // Only isReading, slot and seq matter for counting a loss.
    DropLocked(Sent{message.isReading, message.reading.slot, message.reading.seq});
}

// OnPublish may report an id before the feeder gets here. It has then already counted sent,
// lowered m_inFlight and left the id in m_earlyAcks, so only readingsSent remains. Otherwise the
// message waits in m_pending for OnPublish or for its loss.
void MqttPublisher::TrackLocked(int mid, const Sent& sent) {
    if (m_earlyAcks.erase(mid) > 0) {
        if (sent.isReading) {
            ++m_status.readingsSent;
        }
        return;
    }
    m_pending[mid] = sent;
}

bool MqttPublisher::HandOverLocked() {
    // Readings are counted before the stopping check, so dropped ones are included too; this lets
    // readingsSent + readingsDropped equal readings.
    for (const Message& message : m_batch) {
        m_status.readings += message.isReading ? 1 : 0;
    }
    // Once Finish has set m_stopping, nothing more is queued and the whole batch counts as
    // dropped.
    if (m_stopping) {
        for (const Message& message : m_batch) {
            DropLocked(message);
        }
        m_batch.clear();
        return false;
    }
    // The feeder sleeps only on an empty queue, a full window or no connection; waking it for
    // anything else would cost the run a system call per batch.
    const bool wake = m_queue.empty() && m_status.state == LinkState::Connected && m_inFlight < kMaxInFlight;
    for (Message& message : m_batch) {
        // One drop is counted per message added while the ring is full: a full ring given 64
        // readings counts 64 of its oldest as dropped.
        if (m_queue.size() == m_queue.capacity()) {
            DropLocked(m_queue.front());  // the oldest makes room
        }
        m_queue.push_back(std::move(message));
    }
    m_batch.clear();
    return wake;
}

// Runs on the feeder thread until m_stopping, waiting while there is no connection, the window is
// full or nothing is queued. The birth always goes out before queued messages. Each message is
// popped and counted in flight under the lock, then formatted and published without it, so
// handovers and callbacks are not held up by JSON or the network call.
void MqttPublisher::Feed() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] {
            return m_stopping || (m_status.state == LinkState::Connected &&
                                  (m_birthPending || (!m_queue.empty() && m_inFlight < kMaxInFlight)));
        });
        if (m_stopping) {
            return;
        }
        if (m_birthPending) {
            // Before anything queued: what waits in the queue is newer and must stay on top.
            PublishBirth(lock);
            continue;
        }
        Message message = std::move(m_queue.front());
        m_queue.pop_front();
        // Raised before unlocking, so Finish's wait for m_inFlight == 0 cannot pass while this
        // message is between the queue and libmosquitto.
        ++m_inFlight;
        lock.unlock();
        if (message.isReading) {
            // reading.name is a string_view; it points at the name the caller keeps alive, or
            // stays empty.
            message.reading.name = message.name ? std::string_view(*message.name) : std::string_view();
            message.payload =
                ReadingJson(message.reading, m_feederClock.Format(message.millis), m_settings.stationName);
        }
        int mid = 0;
        const int rc =
            mosquitto_publish(m_mosq, &mid, message.topic->c_str(), static_cast<int>(message.payload.size()),
                              message.payload.data(), m_settings.qos, message.retain);
        // Only retained messages the client accepted are remembered for the next birth.
        if (rc == MOSQ_ERR_SUCCESS && message.retain) {
            RememberRetained(message.topic, std::move(message.payload));
        }
        lock.lock();
        if (rc == MOSQ_ERR_SUCCESS) {
            TrackLocked(mid, Sent{message.isReading, message.reading.slot, message.reading.seq});
        } else {
            // The message never reached libmosquitto, so it leaves the window.
            --m_inFlight;
            // A message refused because the link just dropped goes back to the front, keeping its
            // order, if there is room. Any other failure, or a ring filled meanwhile, counts it as
            // dropped.
            if (rc == MOSQ_ERR_NO_CONN && m_queue.size() < m_queue.capacity()) {
                m_queue.push_front(std::move(message));  // the connection just went; send it later
            } else {
                DropLocked(message);
            }
        }
    }
}

// Topics are compared by address, not by text. The list grows by one entry per distinct topic
// pointer and keeps first-use order.
void MqttPublisher::RememberRetained(const std::string* topic, std::string payload) {
    for (auto& [known, last] : m_retained) {
        if (known == topic) {
            last = std::move(payload);
            return;
        }
    }
    m_retained.emplace_back(topic, std::move(payload));
}

// Raises m_inFlight by the number of retained messages before unlocking, then republishes each
// with retain set. Ids are tracked as Sent{}, a non-reading, so readingsSent is unchanged.
void MqttPublisher::PublishBirth(std::unique_lock<std::mutex>& lock) {
    m_birthPending = false;
    m_inFlight += m_retained.size();
    lock.unlock();
    std::size_t failed = 0;
    std::vector<int> mids;
    // m_retained is read without the lock because only the feeder thread touches it.
    for (const auto& [topic, payload] : m_retained) {
        int mid = 0;
        const int rc = mosquitto_publish(m_mosq, &mid, topic->c_str(), static_cast<int>(payload.size()),
                                         payload.data(), m_settings.qos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            // The connection went again; the next one repeats the birth.
            ++failed;
        } else {
            mids.push_back(mid);
        }
    }
    lock.lock();
    // The min prevents underflow: at QoS 0, OnDisconnect may have reset m_inFlight to 0 meanwhile.
    m_inFlight -= std::min(failed, m_inFlight);
    for (const int mid : mids) {
        TrackLocked(mid, Sent{});
    }
}

// Called by the network thread for every connect result. Success sets Connected and
// m_birthPending, and the notify wakes the feeder to send the birth first.
void MqttPublisher::OnConnect(mosquitto* mosq, void* self, int rc) {
    LowerThisThreadsPriority();  // the network thread's first call
    auto* p = static_cast<MqttPublisher*>(self);
    {
        std::lock_guard lock(p->m_mutex);
        if (rc == 0) {
            p->m_status.state = LinkState::Connected;
            p->m_status.error.clear();
            p->m_birthPending = true;
        } else {
            // A wrong user, password or client id stays wrong: asking again would only hammer the
            // broker (and may lock the account). The run goes on; its messages are counted as lost.
            p->m_status.state = LinkState::Refused;
            p->m_status.error = mosquitto_connack_string(rc);
        }
    }
    p->m_changed.notify_all();
    if (rc != 0) {
        // Done outside the lock because the OnDisconnect it leads to takes m_mutex; that callback
        // leaves Refused in place, since it changes only Connected.
        mosquitto_disconnect(mosq);
    }
}

// rc 0 means this client asked to disconnect; any other rc gives Reconnecting. A state other than
// Connected, such as Refused or Connecting, is left as it is.
void MqttPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    {
        std::lock_guard lock(p->m_mutex);
        if (p->m_status.state == LinkState::Connected) {
            p->m_status.state = rc == 0 ? LinkState::Off : LinkState::Reconnecting;
            p->m_status.error.clear();
        }
        // Example: with m_inFlight 5 and 3 ids pending, the 2 untracked messages are added here
        // and the 3 pending ones go through DropLocked, 5 drops in all. At QoS 1 the counts are
        // left for later acknowledgements or for Finish.
        if (p->m_settings.qos == 0) {
            // QoS 0 messages that were on their way are gone with the connection.
            p->m_status.dropped += p->m_inFlight - std::min(p->m_inFlight, p->m_pending.size());
            for (const auto& [mid, sent] : p->m_pending) {
                p->DropLocked(sent);
            }
            p->m_pending.clear();
            p->m_earlyAcks.clear();
            p->m_inFlight = 0;
        }
    }
    p->m_changed.notify_all();
}

void MqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    // libmosquitto reports why a connection failed (a certificate that does not verify, ...) only
    // in its log; the front ends show it with the state.
    if (level != MOSQ_LOG_ERR || text == nullptr) {
        return;
    }
    auto* p = static_cast<MqttPublisher*>(self);
    std::lock_guard lock(p->m_mutex);
    if (p->m_status.state != LinkState::Connected && p->m_status.state != LinkState::Refused) {
        p->m_status.error = text;
        p->m_attemptLog = text;
    }
}

// Called by the network thread when a message is written (QoS 0) or acknowledged (QoS 1). An id
// not yet in m_pending goes into m_earlyAcks for TrackLocked. The m_inFlight check keeps the count
// from wrapping below zero after a reset.
void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<MqttPublisher*>(self);
    {
        std::lock_guard lock(p->m_mutex);
        if (p->m_inFlight > 0) {
            --p->m_inFlight;
        }
        ++p->m_status.sent;
        const auto pending = p->m_pending.find(mid);
        if (pending == p->m_pending.end()) {
            p->m_earlyAcks.insert(mid);
        } else {
            p->m_status.readingsSent += pending->second.isReading ? 1 : 0;
            p->m_pending.erase(pending);
        }
    }
    p->m_changed.notify_all();
}

// Returns at once if Start failed or Finish already ran. The order is: drain or time out, stop and
// join the feeder, publish the last message from this thread alone, stop the network loop, then
// count what was never confirmed.
void MqttPublisher::Finish(const std::string& lastTopic, const std::string& lastPayload, int timeoutMs) {
    if (!m_mosq || !m_feeder.joinable()) {
        return;
    }
    std::unique_lock lock(m_mutex);
    if (HandOverLocked()) {
        m_changed.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Refused ends the wait early; while Connecting or Reconnecting it lasts the full timeout
    // unless everything drains.
    m_changed.wait_until(lock, deadline, [&] {
        return (m_queue.empty() && m_inFlight == 0) || m_status.state == LinkState::Refused;
    });
    // Read before the feeder is stopped; the last message is tried only on a live connection.
    const bool connected = m_status.state == LinkState::Connected;
    m_stopping = true;
    while (!m_queue.empty()) {
        DropLocked(m_queue.front());
        m_queue.pop_front();
    }
    lock.unlock();
    m_changed.notify_all();
    if (m_feeder.joinable()) {
        m_feeder.join();
    }
    if (connected) {
        lock.lock();
        // Counted in flight like any other message, so the wait below ends with its OnPublish.
        ++m_inFlight;
        lock.unlock();
        int mid = 0;
        const int rc =
            mosquitto_publish(m_mosq, &mid, lastTopic.c_str(), static_cast<int>(lastPayload.size()),
                              lastPayload.data(), m_settings.qos, true);
        lock.lock();
        if (rc == MOSQ_ERR_SUCCESS) {
            TrackLocked(mid, Sent{});
            // Allows up to one second for the last message's confirmation.
            m_changed.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(1),
                                 [&] { return m_inFlight == 0; });
        } else {
            --m_inFlight;
        }
        lock.unlock();
    }
    if (m_loopStarted) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        m_loopStarted = false;
    }
    lock.lock();
    // QoS 1 messages the broker never acknowledged did not arrive for certain.
    m_status.dropped += m_inFlight - std::min(m_inFlight, m_pending.size());
    for (const auto& [mid, sent] : m_pending) {
        DropLocked(sent);
    }
    m_pending.clear();
    m_earlyAcks.clear();
    m_inFlight = 0;
    m_status.state = LinkState::Off;
}

PublisherStatus MqttPublisher::Status() const {
    // Copies under the lock so the fields agree with each other; queued is the ring's size at that
    // moment.
    std::lock_guard lock(m_mutex);
    PublisherStatus status = m_status;
    status.queued = m_queue.size();
    return status;
}

std::string LinkStateText(const PublisherStatus& status) {
    // Connecting and Reconnecting append the last error when there is one; Off falls out of the
    // switch to "stopped".
    switch (status.state) {
        case LinkState::Connected:
            return "publishing: connected";
        case LinkState::Connecting:
            return status.error.empty() ? "publishing: connecting"
                                        : "publishing: connecting: " + status.error;
        case LinkState::Reconnecting:
            return status.error.empty() ? "publishing: reconnecting"
                                        : "publishing: reconnecting: " + status.error;
        case LinkState::Refused:
            return "publishing: the broker refused the connection: " + status.error;
        case LinkState::Off:
            break;
    }
    return "publishing: stopped";
}

std::string DroppedText(uint64_t dropped) {
    // 1 gives "publishing: 1 message dropped"; 0 or 2 give "messages dropped".
    return "publishing: " + std::to_string(dropped) +
           (dropped == 1 ? " message dropped" : " messages dropped");
}

// Always gives one line with the totals, and a second line listing runs only when some readings
// were dropped. A run with first equal to last prints one number, as in "slot 3 42".
std::vector<std::string> ReadingsAccountText(const PublisherStatus& status) {
    std::vector<std::string> lines;
    std::string account = "publishing: " + std::to_string(status.readings) + " readings, " +
                          std::to_string(status.readingsSent) + " sent";
    if (status.readingsDropped > 0) {
        account += ", " + std::to_string(status.readingsDropped) + " dropped";
    }
    lines.push_back(std::move(account));
    if (!status.droppedReadings.empty()) {
        std::string line = "publishing: dropped readings:";
        const char* separator = " ";
        for (const DroppedReadings& run : status.droppedReadings) {
            line += separator;
            line += "slot " + std::to_string(run.slot) + " " + std::to_string(run.first);
            if (run.last != run.first) {
                line += "-" + std::to_string(run.last);
            }
            separator = ", ";
        }
        if (status.droppedRunsCut) {
            line += ", ...";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace vantorel::publish
