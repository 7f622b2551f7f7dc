// vantorel-recorder: one monitoring run without windows, exactly as a configuration file says.
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/recorder_view.h"
#include "app/stderr_queue.h"
#include "config/display_copy.h"
#include "config/station_options.h"
#include "core/station_dir.h"
#include "core/station_files.h"
#include "core/version.h"
#include "plant/plant_view.h"
#include "publish/publishing_setup.h"
#include "recording/run_control.h"
#include "startup/station_startup.h"
#include "station/station.h"

using namespace vantorel;

namespace {

constexpr int kExitRan = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLinesLost = 3;

// The text of --help: %1 is the COM port map's file name, %2 the station options'.
const char* const kUsageTemplate =
    "Usage: vantorel-recorder [options] CONFIG.cfg\n"
    "\n"
    "Runs one monitoring run as the configuration file says (record mode, interval, number of\n"
    "values, slots, links, output files), without windows. One line per reply goes to stdout, as\n"
    "it happens (no header line):\n"
    "  date time <TAB> slot <TAB> name <TAB> GF <TAB> PP <TAB> mean <TAB> deviation <TAB> % out <TAB> "
    "IN|OUT\n"
    "A line that stdout cannot take at once (a pipe nobody reads) is left out of stdout, never out of\n"
    "the output files, and the number left out is given on stderr at the end. Every message the\n"
    "station's windows would show goes to stderr.\n"
    "\n"
    "Options (the answers to what the windows would ask):\n"
    "  --param N=TEXT      value of run-time product parameter N (6 to 10); each enabled one is required\n"
    "  --proceed           go on without a sensor that does not answer (default: abandon the run)\n"
    "  --overwrite         replace existing output files (default: abandon the run)\n"
    "  --output-base PATH  the file chosen when output files are named manually: its name before the\n"
    "                      first '.' is the base, each slot's file is BASE_NAME.EXT\n"
    "  --quiet             no reply lines on stdout (messages still go to stderr)\n"
    "  --station-dir DIR   the station directory: %1, default output directory\n"
    "                      (default: VANTOREL_STATION_DIR, the program directory of a build tree,\n"
    "                      else ~/.local/share/vantorel)\n"
    "  --reconnect, --run-log, --capability, --control-charts\n"
    "                      turn the station option on for this run, whatever %2 says\n"
    "\n"
    "Publishing to an MQTT broker (off unless the [Publish] section of %2 in the station\n"
    "directory or --mqtt-url turns it on; user and password also from VANTOREL_MQTT_USER and\n"
    "VANTOREL_MQTT_PASSWORD):\n"
    "  --mqtt-url URL      mqtt://host:port or mqtts://host:port\n"
    "  --mqtt-topic PREFIX topic prefix (default vantorel/<station name>)\n"
    "  --station-name NAME station name (default the host name)\n"
    "\n"
    "Serving the readings to PLCs over Modbus TCP (off unless the [Modbus] section of %2 or\n"
    "--modbus-listen turns it on; the register map is in docs/modbus.md; with Allow Control its\n"
    "control clients may pause, continue and stop the run, never start one):\n"
    "  --modbus-listen ADDRESS:PORT  listen there ([ADDRESS]:PORT for IPv6; port 0: any free\n"
    "                      port); the port in use is said on stderr\n"
    "  --help              this text\n"
    "  --version           the version and licence\n"
    "\n"
    "SIGINT and SIGTERM stop the run as the Stop item does. Exit status: 0 a run took place and\n"
    "ended, 1 the configuration file cannot be read or the Start failed or was abandoned, 2 wrong\n"
    "usage, 3 a run took place but data lines could not be written to an output file.\n";

// Fills both placeholders from the station's file name constants, so the help text and the station
// use one spelling of each file name.
std::string UsageText() {
    return QString::fromLatin1(kUsageTemplate)
        .arg(QString::fromLatin1(core::kComPortMapFile), QString::fromLatin1(core::kStationOptionsFile))
        .toStdString();
}

// The signal handler writes to [1] and the event loop reads [0]; both stay -1 until main creates
// the pair, which it does before installing the handlers.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    // The pair is non-blocking, so a full buffer loses the byte instead of blocking inside the
    // handler.
    const char byte = 1;
    // Only an async-signal-safe write here; the run is stopped from the event loop.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

int Usage(const char* problem) {
    // Prints the problem and then the full help, both to stderr, and gives status 2.
    std::fprintf(stderr, "vantorel-recorder: %s\n\n%s", problem, UsageText().c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app::StderrQueue stderrQueue;  // no message waits for stderr; at exit it gets at most 2 s
    app::RecorderAnswers answers;
    bool quiet = false;
    std::string configPath;
    QString stationDirOption;
    config::StationOptions forced;
    publish::PublishOptions publishOptions;
    std::string modbusListen;
    const QStringList args = app.arguments();
    // Arguments are read from the application's list after the program name; --help and --version
    // end the program at once, wherever they stand among the others.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(UsageText().c_str(), stdout);
            return kExitRan;
        }
        if (a == "--version") {
            std::fputs(core::VersionText("vantorel-recorder").c_str(), stdout);
            return kExitRan;
        }
        if (a == "--quiet") {
            quiet = true;
        } else if (a == "--proceed") {
            answers.proceed = true;
        } else if (a == "--overwrite") {
            answers.overwrite = true;
        } else if (a == "--reconnect") {
            forced.reconnect = true;
        } else if (a == "--run-log") {
            forced.runLog = true;
        } else if (a == "--capability") {
            forced.capability = true;
        } else if (a == "--control-charts") {
            forced.controlCharts = true;
        } else if (a == "--output-base" || a == "--param" || a == "--station-dir") {
            if (i + 1 >= args.size()) {
                return Usage(qPrintable(a + " needs a value"));
            }
            const QString value = args[++i];
            if (a == "--output-base") {
                answers.outputBase = value.toStdString();
                continue;
            }
            if (a == "--station-dir") {
                stationDirOption = value;
                continue;
            }
            // N is the text before the first '=': "7=lot 42" sets parameter 7 to "lot 42", while
            // "5=x", "=x" and "x" are wrong usage.
            const int eq = value.indexOf('=');
            bool ok = false;
            const int n = value.left(eq).toInt(&ok);
            if (eq < 0 || !ok || n < 6 || n > 10) {
                return Usage("--param takes N=TEXT with N from 6 to 10");
            }
            answers.params[n] = value.mid(eq + 1).toStdString();
            answers.paramGiven[n] = true;
        } else if (a == "--modbus-listen") {
            // The address is only validated here, into a settings object that is then dropped; the
            // text is kept and applied later over the loaded Modbus settings. args[++i] runs only
            // when a value exists, because || stops at the first true test.
            plant::ModbusSettings check;
            std::string problem;
            if (i + 1 >= args.size() || !plant::ParseListen(args[++i].toStdString(), check, &problem)) {
                return Usage(problem.empty() ? "--modbus-listen needs a value" : problem.c_str());
            }
            modbusListen = args[i].toStdString();
        } else if (publish::IsPublishOption(a.toStdString())) {
            std::string problem;
            if (i + 1 >= args.size() || !publish::SetPublishOption(publishOptions, a.toStdString(),
                                                                   args[++i].toStdString(), &problem)) {
                return Usage(problem.empty() ? qPrintable(a + " needs a value") : problem.c_str());
            }
        } else if (a.startsWith("-")) {
            return Usage(qPrintable("unknown option " + a));
        } else if (configPath.empty()) {
            configPath = a.toStdString();
        } else {
            return Usage("only one configuration file can be given");
        }
    }
    if (configPath.empty()) {
        return Usage("no configuration file given");
    }
    const QFileInfo configInfo(QString::fromStdString(configPath));
    // The file is checked before the station starts, so a bad path ends with status 1 and a
    // reason, tried in this order: missing, not a regular file, not readable.
    if (!configInfo.isFile() || !configInfo.isReadable()) {
        const char* reason = !configInfo.exists()   ? "no such file"
                             : !configInfo.isFile() ? "not a file"
                                                    : "permission denied";
        std::fprintf(stderr, "vantorel-recorder: cannot read the configuration file %s: %s\n",
                     configPath.c_str(), reason);
        return kExitFailed;
    }

    station::Station st;
    const core::StationDirs dirs =
        core::ResolveStationDirs(QCoreApplication::applicationDirPath(), stationDirOption);
    startup::StartupRequest request;
    request.stationDir = dirs.stationDir;
    request.configFile = configPath;
    request.forced = forced;
    request.publishOptions = publishOptions;
    // StartStation reports problems instead of failing; each one is printed below and the run
    // still goes ahead.
    const startup::StartupReport started = startup::StartStation(st, request);
    if (!started.stationDirProblem.isEmpty()) {
        // Output files named after it will fail with their own message; say why first.
        std::fprintf(stderr, "vantorel-recorder: station directory: %s\n",
                     qPrintable(started.stationDirProblem));
    }
    if (started.options.damaged) {
        std::fprintf(stderr, "vantorel-recorder: %s\n",
                     config::DamagedOptionsText(started.optionsFile, started.options.problem).c_str());
    }
    if (!started.frozenLimitsProblem.empty()) {
        std::fprintf(stderr, "vantorel-recorder: %s\n", started.frozenLimitsProblem.c_str());
    }
    config::ApplyToDisplays(st.config, st.s());

    bool anySlot = false;
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // Only an enable value of exactly 1 counts as an enabled slot; a run with none still goes
        // on, with the warning below.
        anySlot = anySlot || st.config.sensor[n].enable == 1;
    }
    if (!anySlot) {
        std::fprintf(stderr,
                     "vantorel-recorder: no slot is enabled in %s: the run goes through its cycles and "
                     "records nothing\n",
                     configPath.c_str());
    }

    // Every question a run-time parameter would raise is answered before anything connects.
    for (int n = 6; n <= 10; ++n) {
        // As with slots, only an enable value of 1 makes a product parameter required.
        if (st.config.product.enable[n] != 1) {
            continue;
        }
        if (!answers.paramGiven[n]) {
            std::fprintf(
                stderr,
                "vantorel-recorder: product parameter %d (%s) is enabled: give it with --param %d=TEXT\n", n,
                st.config.product.text[n].c_str(), n);
            return kExitFailed;
        }
        // A given parameter is also refused when HasForbiddenSign finds one of the signs named in
        // the message.
        if (config::HasForbiddenSign(answers.params[n])) {
            std::fprintf(
                stderr, "vantorel-recorder: Don't use the signs / \\ : . * ? \" < > | for Parameter %d\n", n);
            return kExitFailed;
        }
    }

    // A reader of stdout that goes away must not end the recording: the lost lines are counted.
    std::signal(SIGPIPE, SIG_IGN);
    // Nor a file that reaches the size limit of the process (ulimit -f): the write fails with
    // EFBIG and is reported as any failed write, instead of the signal ending the run at once.
    std::signal(SIGXFSZ, SIG_IGN);
    app::RecorderView view(st, answers, stdout, stderr, quiet);
    // st.view is reassigned as each layer wraps the one before: recorder view, then publishing,
    // then the Modbus plant view, so it ends on the outermost layer.
    st.view = &view;
    // Publishing wraps the view; the run never waits for the broker.
    std::string publishProblem = started.publishProblem;
    const publish::PublishSettings& publishSettings = started.publishing;
    const auto publishStatus = [](const std::string& text, const publish::PublisherStatus&) {
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    std::unique_ptr<publish::PublishingView> publishing =
        publish::StartPublishing(st, view, publishSettings, publishStatus, &publishProblem);
    if (!publishProblem.empty()) {
        std::fprintf(stderr, "publishing: %s\n", publishProblem.c_str());
    }
    // When StartPublishing gives back no view, st.view stays on the recorder view.
    if (publishing) {
        st.view = publishing.get();
    }
    // The Modbus server wraps what there is; a port it cannot have is said once and the run goes on.
    std::string modbusProblem;
    plant::ModbusSettings modbusSettings = plant::LoadModbusSettings(started.optionsFile, &modbusProblem);
    if (!modbusListen.empty()) {
        // A listen address from the command line overrides the file's; it was validated while the
        // arguments were parsed, so no problem text is asked for.
        plant::ParseListen(modbusListen, modbusSettings, nullptr);
    }
    if (!modbusProblem.empty()) {
        std::fprintf(stderr, "modbus: %s: %s\n", started.optionsFile.c_str(), modbusProblem.c_str());
        // Cleared so that StartPlant's own problem below is not mixed with the file's.
        modbusProblem.clear();
    }
    std::unique_ptr<plant::PlantView> plantView =
        plant::StartPlant(st, *st.view, modbusSettings, &modbusProblem);
    if (!modbusProblem.empty()) {
        std::fprintf(stderr, "modbus: %s\n", modbusProblem.c_str());
    }
    if (plantView) {
        st.view = plantView.get();
        // Port() gives the port actually in use, which is the only way to learn it when port 0 was
        // asked for.
        std::fprintf(stderr, "modbus: serving on %s:%u\n", modbusSettings.listenAddress.c_str(),
                     static_cast<unsigned>(plantView->Server().Port()));
    }
    recording::RunControl run(st);
    // Both wrappers are added to the run's outputs as well as placed in the view chain.
    if (publishing) {
        run.Outputs().Add(publishing.get());
    }
    if (plantView) {
        run.Outputs().Add(plantView.get());
        plantView->SetControlNotice(
            [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
        // The recorder makes its one run itself: a client may pause, continue or stop it, never
        // start another. A command is taken when the run's state would take it from the menu.
        plantView->SetRunCommander([&run](plant::RunCommand command) -> uint8_t {
            const core::RunStatus status = run.Status();
            const bool active = run.Active();
            bool taken = false;
            // Start is always refused, since its case leaves taken false; each other command is
            // taken only while the run is active and its status enables that step.
            switch (command) {
                case plant::RunCommand::Start:
                    break;
                case plant::RunCommand::Pause:
                    taken = active && status.pauseEnabled;
                    if (taken) {
                        run.Pause();
                    }
                    break;
                case plant::RunCommand::Continue:
                    taken = active && status.continueEnabled;
                    if (taken) {
                        run.Continue();
                    }
                    break;
                case plant::RunCommand::Stop:
                    taken = active && status.stopEnabled;
                    if (taken) {
                        run.Stop();
                    }
                    break;
            }
            std::fprintf(stderr, "modbus: %s from a client %s\n", plant::RunCommandName(command),
                         taken ? "taken" : "refused");
            // A taken command answers 0; a refused one answers plant::kServerFailure to the
            // client.
            return taken ? 0 : plant::kServerFailure;
        });
    }

    // SOCK_NONBLOCK keeps the handler's write from blocking, and SOCK_CLOEXEC keeps the
    // descriptors out of any child process.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        std::perror("vantorel-recorder: socketpair");
        return kExitFailed;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    // The notifier fires in the event loop, so run.Stop() runs there and not inside the signal
    // handler; one byte is read per activation.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        std::fprintf(stderr, "vantorel-recorder: stopping\n");
        run.Stop();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // The run is a state machine in the event loop; this loop ends when it has ended.
    recording::StartOutcome outcome = recording::StartOutcome::Failed;
    QEventLoop runLoop;
    // ended carries the outcome; the loop quits as soon as the run reports it.
    QObject::connect(&run, &recording::RunControl::ended, &runLoop, [&](recording::StartOutcome o) {
        outcome = o;
        runLoop.quit();
    });
    run.Start();
    // exec runs only while the run is still active; a start that has already ended leaves the loop
    // nothing to wait for.
    if (run.Active()) {
        runLoop.exec();
    }
    // stdout is flushed before the summary and counts go to stderr, so the reply lines come first
    // when both streams share a terminal.
    std::fflush(stdout);
    if (outcome == recording::StartOutcome::Ran) {
        for (const std::string& line : run.Journal().Summary()) {
            std::fprintf(stderr, "Summary %s\n", line.c_str());
        }
    }
    if (view.DroppedLines() > 0) {
        std::fprintf(stderr,
                     "vantorel-recorder: %llu reply lines were left out of stdout, which could not take "
                     "them at once (the output files hold every line)\n",
                     view.DroppedLines());
    }
    if (publishing) {
        publishing->Finish(3000);
        // What became of every reading: a subscriber can tell a lost one from one never made.
        for (const std::string& line : publish::ReadingsAccountText(publishing->Status())) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    // A start that failed or was abandoned gives 1 whatever else happened; the lost-lines check
    // below applies only to a run that took place.
    if (outcome != recording::StartOutcome::Ran) {
        return kExitFailed;
    }
    // Lines that never reached their file (a full disk, a file that went away) are the one loss a
    // finished run can have: said once per slot, and in the exit status for a calling script.
    bool linesLost = false;
    // Every slot is checked, not only enabled ones; each slot with lost lines is named with its
    // record file, and any one of them makes the exit status 3.
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const core::SensorSlot& sl = st.s().slot[n];
        if (sl.lostLines > 0) {
            linesLost = true;
            std::fprintf(stderr, "vantorel-recorder: slot %d: %llu data lines could not be written to %s\n",
                         n, static_cast<unsigned long long>(sl.lostLines), sl.recordFileNameSens.c_str());
        }
    }
    return linesLost ? kExitLinesLost : kExitRan;
}
