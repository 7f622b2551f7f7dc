// The cost of one reply on the run's side (live evaluation and the output file line) without
// publishing, publishing to a local Mosquitto broker that this program starts, and publishing to a
// broker that is down (the queue fills to its limit and then drops its oldest message on every
// reply). Publishing must leave the reply within 10 % of its cost without it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/null_view.h"
#include "bench/reply_station.h"
#include "publish/publishing_view.h"
#include "recording/live_eval.h"
#include "recording/output_files.h"
#include "recording/run_outputs.h"
#include "station/station.h"

namespace {

using namespace vantorel;

using bench::BenchDirectory;

int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A Mosquitto broker on a free loopback port for the whole program.
struct Broker {
    QProcess process;
    int port = 0;
    bool ok = false;

    Broker() {
        port = FreePort();
        const QString config = QString::fromStdString(BenchDirectory()) + "/mosquitto.conf";
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("listener %1 127.0.0.1\nlog_dest stderr\nlog_type error\nlog_type "
                               "warning\nlog_type notice\nlog_type information\npersistence false\n"
                               "allow_anonymous true\nuser %2\n")
                    .arg(port)
                    .arg(QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER")))
                    .toUtf8());
        f.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("mosquitto", {"-c", config});
        QDeadlineTimer deadline(10000);
        QByteArray log;
        while (!deadline.hasExpired() && process.waitForReadyRead(1000)) {
            log += process.readAll();
            if (log.contains(" running")) {
                ok = true;
                break;
            }
        }
    }
    ~Broker() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

Broker& TheBroker() {
    static Broker broker;
    return broker;
}

struct Fixture {
    bench::NullView view;
    station::Station st;
    std::unique_ptr<publish::PublishingView> publishing;
    recording::RunOutputs outputs{st};

    // mode 0: no publishing; 1: to the local broker; 2: to a port where nothing listens.
    explicit Fixture(int mode) {
        st.view = &view;
        bench::PrepareSlotOne(st, "publish_" + std::to_string(mode));
        st.s().saveDataColumn[6] = 1;
        st.s().saveDataColumn[9] = 1;
        if (mode == 0) {
            return;
        }
        publish::PublishSettings settings;
        settings.enabled = true;
        settings.url = "mqtt://127.0.0.1:" + std::to_string(mode == 1 ? TheBroker().port : FreePort());
        settings = publish::WithDefaults(settings, "bench-" + std::to_string(mode));
        publishing = std::make_unique<publish::PublishingView>(st, view, settings, nullptr);
        std::string error;
        if (!publishing->Start(&error)) {
            std::abort();
        }
        st.view = publishing.get();
        outputs.Add(publishing.get());
    }
    ~Fixture() {
        if (publishing) {
            publishing->Finish(1000);
        }
    }
};

void BM_ReplyPublishing(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    if (mode == 1 && !TheBroker().ok) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    Fixture f(mode);
    core::SharedState& s = f.st.s();
    if (mode == 2) {
        // Fill the queue first, so that every measured reply drops the oldest message.
        for (std::size_t i = 0; i < publish::kDefaultQueueLimit; ++i) {
            f.outputs.Deliver(1);
        }
    }
    uint16_t word = 1000;
    for (auto _ : state) {
        word = static_cast<uint16_t>(word == 1400 ? 1000 : word + 1);
        s.record.dataGf = word;
        s.record.dataGfDouble = word / 10.0;
        // Display, file and publisher, as a run hands a reply on.
        f.outputs.Deliver(1);
    }
    if (f.publishing) {
        const publish::PublisherStatus status = f.publishing->Status();
        state.counters["sent"] = static_cast<double>(status.sent);
        state.counters["dropped"] = static_cast<double>(status.dropped);
    }
    state.counters["lost_lines"] = static_cast<double>(s.slot[1].lostLines);
}
BENCHMARK(BM_ReplyPublishing)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("off_broker_down")
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the publishing view's status timer needs one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
