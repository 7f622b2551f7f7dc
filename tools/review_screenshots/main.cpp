// Pictures of the review window for the documentation (scripts/review_screenshots.sh): a demo run of
// two slots is written out in the station's byte layout (output files and run log), the window
// opens it on the offscreen platform, a box is dragged around the excursion and the two cursors are
// clicked on readings as an operator would, and the window and an exported chart are saved as PNG.
//   review-screenshots DIR
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "review_ui/review_window.h"

namespace {

namespace rui = vantorel::review_ui;

std::string Clock(int second) {
    char text[16];
    const int s = 6 * 3600 + second;
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// Twenty minutes from 06:00:00, three readings a second. Tank A drifts up, runs out of tolerance
// at 06:07 for half a minute and gets a new set value at 06:12; Tank B is quiet.
void WriteRun(const QString& dir) {
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto header = [](const char* sensor) {
        return std::string("\t\tData Monitoring Results \r\n\r\nSensor:\t") + sensor +
               "\r\nParameter 1:\tLine2\r\n\r\nDate\tTime\tGF\tPP\t\r\n";
    };
    std::string a = header("Tank A");
    std::string b = header("Tank B");
    char line[96];
    for (int i = 0; i < 3600; ++i) {
        const int second = i / 3;
        const double drift = second < 720 ? second * 0.00012 : (second - 720) * 0.0001 + 0.02;
        const double excursion =
            second >= 420 && second < 450 ? 0.35 * std::sin((second - 420) * M_PI / 30) : 0.0;
        std::snprintf(line, sizeof(line), "12-13-2026\t%s\t%.6f\t%.6f\t\r\n", Clock(second).c_str(),
                      10.0 + drift + excursion + 0.06 * noise(random), 1.2 + 0.02 * noise(random));
        a += line;
        std::snprintf(line, sizeof(line), "12-13-2026\t%s\t%.6f\t%.6f\t\r\n", Clock(second).c_str(),
                      4.0 + 0.15 * noise(random), 0.8 + 0.02 * noise(random));
        b += line;
    }
    const std::string base = dir.toStdString() + "/Line2_";
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    };
    write(base + "Tank A.dat", a);
    write(base + "Tank B.dat", b);
    write(
        base + "run.log",
        "2026-12-13 05:59:59.870\tStart\tconfiguration /data/Line2.cfg\ttriggered recording\r\n"
        "2026-12-13 05:59:59.870\tParameter 1\tLine2\r\n"
        "2026-12-13 05:59:59.870\tSlot 1 Tank A\tset value 10.0000\ttolerance 0.3000\tTCP "
        "10.0.0.7:10001\tfile " +
            base +
            "Tank A.dat\r\n"
            "2026-12-13 05:59:59.870\tSlot 2 Tank B\tset value 4.0000\ttolerance 0.5000\tCOM 11\tfile " +
            base +
            "Tank B.dat\r\n"
            "2026-12-13 06:03:12.410\tSlot 2 Tank B\tdisconnected\r\n"
            "2026-12-13 06:03:15.020\tSlot 2 Tank B\treconnected\r\n"
            "2026-12-13 06:07:07.300\tSlot 1 Tank A\tout of tolerance\t10.3312\tband 9.7000 .. 10.3000\r\n"
            "2026-12-13 06:07:24.900\tSlot 1 Tank A\tback in tolerance\tafter 52 values\textreme 10.4301\r\n"
            "2026-12-13 06:12:00.000\tSlot 1 Tank A\tset value 10.0000 -> 10.0800\tband 9.7800 .. 10.3800\r\n"
            "2026-12-13 06:20:00.100\tStop\r\n");
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint at, Qt::MouseButton button) {
    Mouse(widget, QEvent::MouseButtonPress, at, button, button);
    Mouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// The pixel of a reading of trace t on the chart as shown.
QPoint At(rui::ChartWidget& chart, int t, std::size_t i) {
    const rui::ChartTraceData& trace = chart.Scene().traces[static_cast<std::size_t>(t)];
    const QRect plot = chart.Plots()[static_cast<std::size_t>(t)];
    const auto [y0, y1] = chart.View().y[static_cast<std::size_t>(t)];
    return QPoint(static_cast<int>(std::lround(rui::PixelOfX(plot, chart.View(), trace.x[i]))),
                  static_cast<int>(std::lround(plot.top() + plot.height() -
                                               (trace.y[i] - y0) * plot.height() / (y1 - y0))));
}

bool Save(QWidget* widget, const QString& path) {
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "review-screenshots: %s could not be written\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: review-screenshots DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir run;
    WriteRun(run.path());

    rui::ReviewWindow window;
    window.resize(1500, 900);
    window.show();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const std::string base = run.path().toStdString() + "/Line2_";
    window.OpenFiles({base + "Tank A.dat", base + "Tank B.dat"}, true);
    if (window.Chart().Scene().traces.size() != 2) {
        for (const auto& problem : window.Document().Problems()) {
            std::fprintf(stderr, "%s\n", vantorel::review::ProblemText(problem).c_str());
        }
        return 1;
    }
    window.SetArrangement(rui::Arrangement::Stacked);
    QApplication::processEvents();
    rui::ChartWidget& chart = window.Chart();
    bool ok = Save(&window, out.filePath(QStringLiteral("review-window.png")));

    // A box from 06:05 to 06:10 over Tank A's plot, then cursor 1 before the excursion and cursor 2
    // at its top: the statistics are of the readings between them.
    const QRect plot = chart.Plots().front();
    const QPoint from(static_cast<int>(rui::PixelOfX(plot, chart.View(), chart.Scene().traces[0].x[900])),
                      plot.top() + 4);
    const QPoint to(static_cast<int>(rui::PixelOfX(plot, chart.View(), chart.Scene().traces[0].x[1800])),
                    plot.bottom() - 4);
    Mouse(&chart, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(&chart, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(&chart, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(&chart, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    Click(&chart, At(chart, 0, 1200), Qt::LeftButton);
    Click(&chart, At(chart, 0, 1305), Qt::RightButton);
    Mouse(&chart, QEvent::MouseMove, At(chart, 0, 1500) + QPoint(0, -40), Qt::NoButton, Qt::NoButton);
    ok = Save(&window, out.filePath(QStringLiteral("review-cursors.png"))) && ok;

    // The chart of the whole run as the export writes it.
    window.SetArrangement(rui::Arrangement::Overlaid);
    chart.ShowAll();
    const std::string picture = out.filePath(QStringLiteral("review-chart-export.png")).toStdString();
    const std::string failure = window.ExportImage(picture, QSize(1200, 560));
    if (!failure.empty()) {
        std::fprintf(stderr, "review-screenshots: %s\n", failure.c_str());
        ok = false;
    } else {
        std::printf("%s\n", picture.c_str());
    }
    return ok ? 0 : 1;
}
