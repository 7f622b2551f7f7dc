#include "ui/screenshots.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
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
        // The connection test of slot 1 with its own settings, tried for real.
        ConnectionTestPanel& test = w.ConnectionTest();
        const config::SensorConfig& slot1 = app.Station().config.sensor[1];
        test.OpenFor(1);
        SetCtrlVal(test.C().protocol, slot1.protocol == 0 ? 0 : 1);
        test.InitConfConnectPanel();
        test.C().address->setEditText(QString::fromStdString(slot1.ipAddress));
        SetCtrlVal(test.C().tcpPort, slot1.portNumber);
        test.C().tryButton->click();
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
