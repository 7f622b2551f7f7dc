// CPU cost of waiting: a connection check against a sensor that never answers lasts about 3.1 s of
// wall time (0.1 s pause, 3.0 s reply wait). A wait that blocks in the event loop uses almost no CPU
// in that time; one that polls would use a whole core. Google Benchmark reports both times.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include "bench/null_view.h"
#include "core/shared_state.h"
#include "sensorlink/link_check.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/tcp_link.h"
#include "station/station.h"

using namespace vantorel;

namespace {

using bench::NullView;

// Starts a silent simulated sensor and returns its line ("tcp 127.0.0.1:PORT" or "pty DEVICE").
QString StartSilentSensor(QProcess& sim, const QString& kind) {
    QStringList args{kind};
    if (kind == "--tcp") {
        args << "0";
    }
    args << "--silent"
         << "--quiet";
    sim.start(QStringLiteral(VANTOREL_PROGRAM_DIR "/vantorel-sensorsim"), args);
    sim.waitForReadyRead(10000);
    return QString::fromUtf8(sim.readLine()).trimmed();
}

void FailedCheck(benchmark::State& state, const QString& kind) {
    QProcess sim;
    const QString where = StartSilentSensor(sim, kind);
    station::Station st;
    NullView view;
    st.view = &view;
    core::InitSharedState(st.s());
    st.s().aktSensor = 1;
    st.s().slot[1].enableSensor = 1;
    if (kind == "--tcp") {
        st.s().comprotocol = core::Protocol::Tcp;
        st.s().slot[1].ipBufSens = "127.0.0.1";
        st.s().slot[1].portNumSens = where.section(':', -1).toInt();
        sensorlink::InitTCP_IP(st);
    } else {
        sensorlink::ComPortMap map;
        map.Set(1, where.mid(4).toStdString());
        st.serial.SetPortMap(map);
        st.s().comprotocol = core::Protocol::Rs232;
        st.s().comport = 1;
        sensorlink::InitRS232(st);
    }
    int missing = 0;
    for (auto _ : state) {
        missing = sensorlink::CheckConfComLine(st);
    }
    state.counters["missing_bytes"] = missing;
    sim.terminate();
    sim.waitForFinished(3000);
}

void BM_FailedCheckTcp(benchmark::State& state) {
    FailedCheck(state, "--tcp");
}
void BM_FailedCheckSerial(benchmark::State& state) {
    FailedCheck(state, "--pty");
}

}  // namespace

// Process CPU time: every thread of the process counts, not only the one that waits.
BENCHMARK(BM_FailedCheckTcp)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FailedCheckSerial)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
