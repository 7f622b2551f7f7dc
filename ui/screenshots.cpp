#include "ui/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "ui/station_app.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

void Save(QWidget* widget, const QDir& dir, const QString& name) {
    Settle();
    const QString path = dir.filePath(name);
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "vantorel: cannot write %s\n", qPrintable(path));
    } else {
        std::printf("%s\n", qPrintable(path));
    }
}

}  // namespace

int TakeScreenshots(const QString& programDir, const QString& outputDir, int runSeconds) {
    StationApp app(programDir);
    if (app.Load() != 0) {
        return -1;
    }
    StationWindow& w = app.Window();
    QDir dir(outputDir);
    dir.mkpath(QStringLiteral("."));

    QTimer::singleShot(300, &w, [&] {
        const Panels& p = w.GetPanels();
        const std::pair<QWidget*, const char*> panels[] = {
            {p.sensconfpanel, "config-sensors.png"},
            {p.prodparaconfpanel, "config-product-parameters.png"},
            {p.outputpathconfpanel, "config-output-file.png"},
            {p.recordconfpanel, "config-record-mode.png"},
        };
        for (const auto& [panel, name] : panels) {
            InstallPopup(panel);
            Save(PopupFrameOf(panel), dir, QString::fromLatin1(name));
            RemovePopup(1);
        }
        w.ConnectionTest().OpenFor(1);
        Save(PopupFrameOf(p.comconfpanel), dir, QStringLiteral("connection-test.png"));
        RemovePopup(1);

        QTimer::singleShot(runSeconds * 1000, &w, [&] {
            w.FlushCharts();
            Save(&w, dir, QStringLiteral("main-sensors-1-4.png"));
            w.OnMenu(kMenuView, kItemViewSensors5678);
            Settle();
            w.FlushCharts();
            Save(&w, dir, QStringLiteral("main-sensors-5-8.png"));
            w.OnMenu(kMenuView, kItemHideSensors);
            Save(&w, dir, QStringLiteral("main-summary-only.png"));
            w.OnMenu(kMenuView, kItemViewSensors1234);
            w.OnMenu(kMenuRun, kItemStop);
            w.close();
        });
        w.OnMenu(kMenuRun, kItemStart);
    });
    return app.Run();
}

}  // namespace vantorel::ui
