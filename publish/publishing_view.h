// Publishing: an output of the run that hands one message per Reading to the MQTT publisher, and a
// StationView that passes everything on to the real view (windows or recorder) unchanged and,
// besides, publishes every change of the run state. Handing over a message is a queue insertion,
// so the run never waits for the broker.
#pragma once

#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/forwarding_view.h"
#include "publish/messages.h"
#include "publish/mqtt_publisher.h"
#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::publish {

class PublishingView : public core::ForwardingView, public recording::ReadingOutput {
  public:
    // Receives each new publishing status text ("publishing: connected", "publishing: 3 messages
    // dropped", ...) with the status it came from, on the view's thread.
    using StatusSink = std::function<void(const std::string& text, const PublisherStatus& status)>;

    // `settings` as WithDefaults() gives them.
    PublishingView(station::Station& st, core::StationView& inner, const PublishSettings& settings,
                   StatusSink sink);
    ~PublishingView() override;

    // Starts connecting in the background and queues the "idle" status. false and the reason when
    // the client cannot be set up; the view then still passes everything on.
    bool Start(std::string* error);
    // At the end of the program: lets the queue drain (at most `timeoutMs`), publishes "offline"
    // and disconnects; the last status texts go to the sink.
    void Finish(int timeoutMs);

    [[nodiscard]] PublisherStatus Status() const { return m_publisher.Status(); }
    [[nodiscard]] const PublishSettings& Settings() const { return m_settings; }

    void ShowRunStatus(const core::RunStatus& status) override;

    // The publisher as an output of the run: one message per Reading.
    void OnReading(const recording::Reading& reading) override;
    // A band changed during the run: one message on the slot's band topic.
    void OnBandChange(const recording::BandChange& change) override;

  private:
    void PublishStatus(const char* state, core::RecordMode mode);
    void PublishRun();
    // Sends the sink the texts that changed since the last report.
    void ReportStatus(bool final);

    station::Station& m_st;
    PublishSettings m_settings;
    StatusSink m_sink;
    // The publisher's feeder thread reads topics and names by address: they are declared before
    // the publisher, so they outlive it, and never change while it runs.
    std::string m_readingTopics[core::kSlotCount + 1];
    std::string m_bandTopics[core::kSlotCount + 1];
    std::string m_statusTopic;
    std::string m_runTopic;
    std::deque<std::string> m_nameStore;                    // every name published, never changed or moved
    const std::string* m_names[core::kSlotCount + 1] = {};  // as last published
    MqttPublisher m_publisher;
    IsoClock m_clock;
    QTimer m_statusTimer;
    QMetaObject::Connection m_flushWhenIdle;
    std::string m_lastState;  // the status last published
    uint64_t m_seq = 0;
    bool m_runPublished = false;
    std::string m_reportedText;
    uint64_t m_reportedDropped = 0;
};

}  // namespace vantorel::publish
