#include "publish/publishing_view.h"

#include <QAbstractEventDispatcher>

namespace vantorel::publish {

namespace {

// The status line and stderr learn of a changed state or dropped count at most this late.
constexpr int kStatusPollMs = 500;

}  // namespace

PublishingView::PublishingView(station::Station& st, core::StationView& inner,
                               const PublishSettings& settings, StatusSink sink)
    : ForwardingView(inner), m_st(st), m_settings(settings), m_sink(std::move(sink)), m_publisher(settings) {
    for (int slot = 1; slot <= core::kSlotCount; ++slot) {
        m_readingTopics[slot] = ReadingTopic(m_settings.topicPrefix, slot);
        m_bandTopics[slot] = BandTopic(m_settings.topicPrefix, slot);
    }
    m_statusTopic = StatusTopic(m_settings.topicPrefix);
    m_runTopic = RunTopic(m_settings.topicPrefix);
    m_statusTimer.setInterval(kStatusPollMs);
    QObject::connect(&m_statusTimer, &QTimer::timeout, [this] {
        m_publisher.Flush();
        ReportStatus(false);
    });
    // Readings are handed over in batches; whatever is gathered goes as soon as the thread has
    // nothing else to do, so a reading waits at most for the replies that come with it.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        m_flushWhenIdle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                           [this] { m_publisher.Flush(); });
    }
}

PublishingView::~PublishingView() {
    QObject::disconnect(m_flushWhenIdle);
}

bool PublishingView::Start(std::string* error) {
    const std::string offline =
        StatusJson("offline", core::RecordMode{}, m_clock.Now(), m_settings.stationName);
    if (!m_publisher.Start(StatusTopic(m_settings.topicPrefix), offline, error)) {
        return false;
    }
    PublishStatus("idle", core::RecordMode{});
    m_statusTimer.start();
    return true;
}

void PublishingView::Finish(int timeoutMs) {
    m_statusTimer.stop();
    const std::string offline =
        StatusJson("offline", core::RecordMode{}, m_clock.Now(), m_settings.stationName);
    m_publisher.Finish(StatusTopic(m_settings.topicPrefix), offline, timeoutMs);
    ReportStatus(true);
}

void PublishingView::OnReading(const recording::Reading& reading) {
    const int slot = reading.slot;
    if (!core::IsSlot(slot)) {
        return;
    }
    // Only the values are handed over here; the feeder thread writes the JSON.
    const std::string& name = m_st.s().slot[slot].displayName;
    if (m_names[slot] == nullptr || *m_names[slot] != name) {
        // Names change only with the configuration, between runs: the store stays small.
        m_names[slot] = &m_nameStore.emplace_back(name);
    }
    Reading r;
    r.slot = slot;
    r.gf = reading.gf;
    r.pp = reading.pp;
    r.mean = reading.mean;
    r.deviation = reading.deviation;
    r.percentOut = reading.percentOut;
    r.upper = reading.upper;
    r.lower = reading.lower;
    r.inTolerance = reading.inTolerance;
    r.seq = ++m_seq;
    r.capabilityOn = reading.capabilityOn;
    r.capabilityValid = reading.capabilityValid;
    r.cp = reading.cp;
    r.cpk = reading.cpk;
    r.ppIndex = reading.ppIndex;
    r.ppk = reading.ppk;
    r.chartOn = reading.chartOn;
    if (reading.chartOn) {
        if (reading.chart.limits) {
            r.cl = reading.chart.limits->centre;
            r.ucl = reading.chart.limits->upper;
            r.lcl = reading.chart.limits->lower;
        }
        r.mr = reading.chart.movingRange;
        r.ruleSet = stats::FamilyName(reading.ruleFamily);
        r.rules = reading.chart.rules;
    }
    m_publisher.PublishReading(&m_readingTopics[slot], r, m_names[slot], reading.timeMs);
}

void PublishingView::OnBandChange(const recording::BandChange& change) {
    if (!core::IsSlot(change.slot)) {
        return;
    }
    // Rare, so the JSON is written here; the queue keeps it in order with the readings around it.
    BandChange b;
    b.slot = change.slot;
    b.name = m_st.s().slot[change.slot].displayName;
    b.setValue = change.setValue;
    b.tolerance = change.tolerance;
    b.previousSetValue = change.previousSetValue;
    b.previousTolerance = change.previousTolerance;
    b.lower = change.lower;
    b.upper = change.upper;
    b.afterSeq = m_seq;
    m_publisher.Publish(&m_bandTopics[change.slot],
                        BandJson(b, m_clock.Format(change.timeMs), m_settings.stationName), false);
}

void PublishingView::ShowRunStatus(const core::RunStatus& status) {
    m_inner.ShowRunStatus(status);
    switch (status.state) {
        case core::RunState::Preparing:
            m_seq = 0;
            m_runPublished = false;
            break;
        case core::RunState::Running:
            if (!m_runPublished) {
                PublishRun();
                m_runPublished = true;
            }
            PublishStatus("recording", status.mode);
            break;
        case core::RunState::Paused:
            PublishStatus("paused", status.mode);
            break;
        case core::RunState::Ending:
            PublishStatus("stopped", status.mode);
            break;
        case core::RunState::Idle:
            // After a run, however it ended, the station says so until the next Start; a Start that
            // failed before its run changes nothing.
            PublishStatus(m_lastState == "idle" ? "idle" : "stopped", status.mode);
            break;
    }
}

void PublishingView::PublishStatus(const char* state, core::RecordMode mode) {
    // The run state is shown again after every cycle; the broker hears only of changes.
    if (m_lastState == state) {
        return;
    }
    m_lastState = state;
    m_publisher.Publish(&m_statusTopic, StatusJson(state, mode, m_clock.Now(), m_settings.stationName), true);
}

void PublishingView::PublishRun() {
    const core::SharedState& s = m_st.s();
    RunInfo run;
    run.mode = s.recordMode;
    run.interval = s.recordInterval;
    run.values = s.recordValues;
    run.configFile = s.configFile;
    for (int n = 1; n <= 10; ++n) {
        if (m_st.config.product.enable[n] != 1) {
            continue;
        }
        RunParameter p;
        p.number = n;
        if (n >= 6) {
            p.label = m_st.config.product.text[n];
        }
        p.value = s.prodParaBuf[n];
        run.parameters.push_back(std::move(p));
    }
    for (int slot = 1; slot <= core::kSlotCount; ++slot) {
        const core::SensorSlot& sl = s.slot[slot];
        if (sl.enableSensor != 1) {
            continue;
        }
        run.sensors.push_back(RunSlot{slot, sl.displayName, sl.displaySetValue, sl.displayTolerance});
    }
    m_publisher.Publish(&m_runTopic, RunJson(run, m_clock.Now(), m_settings.stationName), true);
}

void PublishingView::ReportStatus(bool final) {
    if (!m_sink) {
        return;
    }
    const PublisherStatus status = m_publisher.Status();
    const std::string text = LinkStateText(status);
    if (text != m_reportedText && !(final && status.state == LinkState::Off)) {
        m_reportedText = text;
        m_sink(text, status);
    }
    if (status.dropped != m_reportedDropped) {
        m_reportedDropped = status.dropped;
        m_sink(DroppedText(status.dropped), status);
    }
}

}  // namespace vantorel::publish
