// One triggered run of the station with its windows, for bench/windows_runs.sh: loads the station
// from a program directory (panel resources and StartupFile.cfg), shows the main window, chooses
// Run > Start, and once the run is recording measures for the given time:
//   - the CPU the whole process used (user + system, every thread),
//   - the input latency: a helper thread posts an event to the window's thread every 10 ms and the
//     time from posting to handling is taken, as a stand-in for a key press or a menu click that
//     has to wait for the run loop to let events through,
//   - the time Pause and Continue take to act when they are chosen through the same posted path.
// Then it chooses Stop, closes the window and prints one line of key=value figures. The frames
// recorded are counted by the script from the output files. With a third argument "charts" the
// control-chart windows of all eight slots are open during the run; with "hidden" the main window
// is hidden once the run records, so that the figures show what the run costs without painting:
// the displays still take every reply, but nothing is drawn.
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/event_wait.h"
#include "ui/menu_bar.h"
#include "ui/station_app.h"
#include "ui/style.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A posted event that knows when it was posted.
class ProbeEvent : public QEvent {
  public:
    static inline const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());
    explicit ProbeEvent(std::function<void()> action = {})
        : QEvent(kType), posted(Clock::now()), act(std::move(action)) {}
    Clock::time_point posted;
    std::function<void()> act;
};

class Probe : public QObject {
  public:
    std::vector<double> latenciesMs;
    bool recording = false;

    bool event(QEvent* e) override {
        if (e->type() != ProbeEvent::kType) {
            return QObject::event(e);
        }
        auto* probe = static_cast<ProbeEvent*>(e);
        if (recording) {
            latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - probe->posted).count());
        }
        if (probe->act) {
            probe->act();
        }
        return true;
    }
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    const bool charts = argc == 4 && std::string(argv[3]) == "charts";
    const bool hidden = argc == 4 && std::string(argv[3]) == "hidden";
    if (argc != 3 && !charts && !hidden) {
        std::fprintf(stderr, "usage: station-windows-run PROGRAM_DIR SECONDS [charts|hidden]\n");
        return 2;
    }
    QApplication qapp(argc, argv);
    vantorel::ui::ApplyStationStyle(qapp);
    const QString programDir = QString::fromLocal8Bit(argv[1]);
    const double seconds = std::atof(argv[2]);

    vantorel::ui::StationApp app(programDir);
    if (app.Load() != 0) {
        return 1;
    }
    vantorel::ui::StationWindow& w = app.Window();
    vantorel::recording::RunControl& run = app.Runs();
    if (charts) {
        for (int n = 1; n <= vantorel::core::kSlotCount; ++n) {
            w.OpenControlChart(n);
        }
    }
    Probe probe;

    std::atomic<bool> posting{false};
    std::atomic<bool> quit{false};
    std::thread poster([&] {
        while (!quit.load()) {
            if (posting.load()) {
                QCoreApplication::postEvent(&probe, new ProbeEvent());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    double cpu0 = 0.0;
    Clock::time_point t0;
    double pauseMs = -1.0;
    double continueMs = -1.0;
    bool failed = false;

    // Waits for the run to record, then measures; all of it runs nested inside Start.
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (run.Status().state != vantorel::core::RunState::Running) {
            return;
        }
        watch.stop();
        if (hidden) {
            w.hide();
        }
        cpu0 = CpuSeconds();
        t0 = Clock::now();
        probe.recording = true;
        posting = true;
        // Halfway through, Pause and then Continue are chosen the way a click reaches the window:
        // as an event that has to wait its turn.
        QTimer::singleShot(static_cast<int>(seconds * 500), &w, [&] {
            auto* e = new ProbeEvent([&] {});
            const Clock::time_point posted = e->posted;
            e->act = [&, posted] {
                w.OnMenu(vantorel::ui::kMenuRun, vantorel::ui::kItemPause);
                pauseMs = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                auto* c = new ProbeEvent();
                const Clock::time_point posted2 = c->posted;
                c->act = [&, posted2] {
                    w.OnMenu(vantorel::ui::kMenuRun, vantorel::ui::kItemContinue);
                    continueMs = std::chrono::duration<double, std::milli>(Clock::now() - posted2).count();
                };
                QCoreApplication::postEvent(&probe, c);
            };
            QCoreApplication::postEvent(&probe, e);
        });
        QTimer::singleShot(static_cast<int>(seconds * 1000), &w, [&] {
            posting = false;
            probe.recording = false;
            const double cpu = CpuSeconds() - cpu0;
            const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            w.OnMenu(vantorel::ui::kMenuRun, vantorel::ui::kItemStop);
            std::printf(
                "seconds=%.2f cpu=%.2f cpu_share=%.1f latency_p50_ms=%.2f latency_p99_ms=%.2f "
                "latency_max_ms=%.2f probes=%zu pause_ms=%.2f continue_ms=%.2f\n",
                wall, cpu, 100.0 * cpu / wall, Percentile(probe.latenciesMs, 50),
                Percentile(probe.latenciesMs, 99), Percentile(probe.latenciesMs, 100),
                probe.latenciesMs.size(), pauseMs, continueMs);
            std::fflush(stdout);
        });
    });

    QTimer::singleShot(200, &w, [&] {
        watch.start();
        QObject::connect(&run, &vantorel::recording::RunControl::ended, &w,
                         [&](vantorel::recording::StartOutcome outcome) {
                             if (outcome != vantorel::recording::StartOutcome::Ran) {
                                 std::fprintf(stderr, "station-windows-run: the run did not start\n");
                                 failed = true;
                             }
                             w.close();
                         });
        run.Start();
    });
    app.Run();
    quit = true;
    poster.join();
    return failed ? 1 : 0;
}
