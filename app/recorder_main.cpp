// vantorel-recorder: one monitoring run without windows, exactly as a configuration file says.
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/recorder_view.h"
#include "config/config_file.h"
#include "config/display_copy.h"
#include "core/station.h"
#include "publish/publishing_setup.h"
#include "recording/run_control.h"
#include "sensorlink/com_port_map.h"

using namespace vantorel;

namespace {

constexpr int kExitRan = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: vantorel-recorder [options] CONFIG.cfg\n"
    "\n"
    "Runs one monitoring run as the configuration file says (record mode, interval, number of\n"
    "values, slots, links, output files), without windows. One line per reply goes to stdout:\n"
    "  date time <TAB> slot <TAB> name <TAB> GF <TAB> PP <TAB> mean <TAB> deviation <TAB> % out <TAB> "
    "IN|OUT\n"
    "Every message the station's windows would show goes to stderr.\n"
    "\n"
    "Options (the answers to what the windows would ask):\n"
    "  --param N=TEXT      value of run-time product parameter N (6 to 10); each enabled one is required\n"
    "  --proceed           go on without a sensor that does not answer (default: abandon the run)\n"
    "  --overwrite         replace existing output files (default: abandon the run)\n"
    "  --output-base PATH  the chosen file when the output file is named manually\n"
    "\n"
    "Publishing to an MQTT broker (off unless Publish.cfg in the program directory or --mqtt-url\n"
    "turns it on; user and password also from VANTOREL_MQTT_USER and VANTOREL_MQTT_PASSWORD):\n"
    "  --mqtt-url URL      mqtt://host:port or mqtts://host:port\n"
    "  --mqtt-topic PREFIX topic prefix (default vantorel/<station name>)\n"
    "  --station-name NAME station name (default the host name)\n"
    "  --help              this text\n"
    "\n"
    "SIGINT and SIGTERM stop the run as the Stop item does. Exit status: 0 a run took place and\n"
    "ended, 1 the Start failed or was abandoned, 2 usage error.\n";

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only an async-signal-safe write here; the run is stopped from the event loop.
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

int Usage(const char* problem) {
    std::fprintf(stderr, "vantorel-recorder: %s\n\n%s", problem, kUsage);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app::RecorderAnswers answers;
    std::string configPath;
    publish::PublishOptions publishOptions;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return kExitRan;
        }
        if (a == "--proceed") {
            answers.proceed = true;
        } else if (a == "--overwrite") {
            answers.overwrite = true;
        } else if (a == "--output-base" || a == "--param") {
            if (i + 1 >= args.size()) {
                return Usage(qPrintable(a + " needs a value"));
            }
            const QString value = args[++i];
            if (a == "--output-base") {
                answers.outputBase = value.toStdString();
                continue;
            }
            const int eq = value.indexOf('=');
            bool ok = false;
            const int n = value.left(eq).toInt(&ok);
            if (eq < 0 || !ok || n < 6 || n > 10) {
                return Usage("--param takes N=TEXT with N from 6 to 10");
            }
            answers.params[n] = value.mid(eq + 1).toStdString();
            answers.paramGiven[n] = true;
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
    if (!configInfo.isFile() || !configInfo.isReadable()) {
        std::fprintf(stderr, "vantorel-recorder: cannot read the configuration file %s\n",
                     configPath.c_str());
        return kExitUsage;
    }

    core::Station st;
    core::InitSharedState(st.s());
    st.s().proj_dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
    sensorlink::ComPortMap ports;
    ports.Load(st.s().proj_dir + "/" + sensorlink::kComPortMapFile);
    st.serial.SetPortMap(ports);
    st.s().file_name = configPath;
    config::LoadConfigurationFileFromDisk(st.s(), st.config);
    config::ApplyToDisplays(st);

    // Every question a run-time parameter would raise is answered before anything connects.
    for (int n = 6; n <= 10; ++n) {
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
        if (config::HasForbiddenSign(answers.params[n])) {
            std::fprintf(
                stderr, "vantorel-recorder: Don't use the signs / \\ : . * ? \" < > | for Parameter %d\n", n);
            return kExitFailed;
        }
    }

    app::RecorderView view(st, answers, stdout, stderr);
    st.view = &view;
    // Publishing wraps the view; the run never waits for the broker.
    std::string publishProblem;
    const publish::PublishSettings publishSettings = publish::ResolvePublishSettings(
        st.s().proj_dir + "/" + publish::kPublishFile, publishOptions, &publishProblem);
    const auto publishStatus = [](const std::string& text, const publish::PublisherStatus&) {
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    std::unique_ptr<publish::PublishingView> publishing =
        publish::StartPublishing(st, view, publishSettings, publishStatus, &publishProblem);
    if (!publishProblem.empty()) {
        std::fprintf(stderr, "publishing: %s\n", publishProblem.c_str());
    }
    if (publishing) {
        st.view = publishing.get();
    }
    recording::RunControl run(st);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("vantorel-recorder: socketpair");
        return kExitFailed;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        std::fprintf(stderr, "vantorel-recorder: stopping\n");
        run.Stop();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const recording::StartOutcome outcome = run.Start();
    std::fflush(stdout);
    if (publishing) {
        publishing->Finish(3000);
    }
    return outcome == recording::StartOutcome::Ran ? kExitRan : kExitFailed;
}
