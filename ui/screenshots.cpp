/*
 * Drives a loaded station through its panels and a short run from timers inside the event loop,
 * saving a PNG of each view into the output directory. The first timer, 300 ms after the loop
 * starts, pictures the configuration, options, connection test and password panels, arms the
 * second timer and starts the run. The second timer, after runSeconds, pictures the main window's
 * pages and the control chart, prints both printouts to PDF while AcceptDialogs answers their
 * dialogs, then stops the run and closes the window. Every picture goes through Save, which first
 * lets pending events settle.
 */
#include "ui/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "ui/password_box.h"
#include "ui/print_menu.h"
#include "ui/station_app.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

// Handles pending events five times over, so that work queued by one pass, such as a relayout or a
// repaint, is handled before a picture is taken.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// A write failure is reported on stderr and the sequence goes on. A saved file's path is printed
// on stdout, one path per line.
void Save(QWidget* widget, const QDir& dir, const QString& name) {
    Settle();
    const QString path = dir.filePath(name);
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "vantorel: cannot write %s\n", qPrintable(path));
    } else {
        std::printf("%s\n", qPrintable(path));
    }
}

// The password entry panel with a password typed, and the change panel once the password in force
// has been confirmed with Enter and a new one typed.
void SavePasswordPanels(StationWindow& w, const QDir& dir) {
    const Panels& p = w.GetPanels();
    const PasswordEntryControls& entry = w.Password().Entry();
    // The unlock entry is opened through the menu, as an operator would open it. The single
    // RemovePopup(1) then closes it before the change panel is opened.
    w.OnMenu(kMenuPassword, kItemUnlock);
    PasswordCtrl_SetAttribute(p.passwordpanel, entry.password->objectName(), kPasswordValue,
                              QStringLiteral("Night"));
    Save(PopupFrameOf(p.passwordpanel), dir, QStringLiteral("password-entry.png"));
    RemovePopup(1);

    const PasswordChangeControls& change = w.Password().Change();
    w.OnMenu(kMenuPassword, kItemChangePassword);
    // The password in force can be typed only when its value is known. Otherwise the change panel
    // is pictured exactly as it opens.
    if (w.Password().State().passWordKnown) {
        PasswordCtrl_SetAttribute(p.changepwpanel, change.current->objectName(), kPasswordValue,
                                  QString::fromLatin1(w.Password().State().passWord));
        // The Return key event is sent straight to the current-password field. It confirms that
        // password before the new and confirmation fields are filled.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(change.current, &enter);
        PasswordCtrl_SetAttribute(p.changepwpanel, change.newPassword->objectName(), kPasswordValue,
                                  QStringLiteral("Night Shift"));
        PasswordCtrl_SetAttribute(p.changepwpanel, change.confirm->objectName(), kPasswordValue,
                                  QStringLiteral("Night"));
    }
    Save(PopupFrameOf(p.changepwpanel), dir, QStringLiteral("password-change.png"));
    RemovePopup(1);
}
// The control-chart window of the slot whose readings the demo shifts (sensor 5, when the control
// charts are on): the I-MR chart with its flagged readings, then the histogram.
void SaveControlChart(StationWindow& w, const QDir& dir) {
    constexpr int kSlot = 5;
    // With no readings in slot 5's history, no chart window is opened and no picture is taken.
    if (!w.Slot(kSlot).History().Size()) {
        return;
    }
    ControlChartWindow* chart = w.OpenControlChart(kSlot);
    // The window is fixed at 1000 by 680. Settling and flushing then draw the charts at that size
    // before the grab.
    chart->resize(1000, 680);
    Settle();
    w.FlushCharts();
    Save(chart, dir, QStringLiteral("control-chart.png"));
    // The second tab holds the histogram.
    chart->Tabs()->setCurrentIndex(1);
    Save(chart, dir, QStringLiteral("histogram.png"));
    chart->close();
}

// Accepts every modal dialog as it stands (the configuration file dialog with its default file, the
// printout's result message) while it lives.
class AcceptDialogs {
  public:
    // The timer fires every 20 ms, and its events are still handled inside a modal dialog's own
    // event loop, so each dialog opened by a print call is accepted there. The timer is destroyed
    // with this object, which ends the accepting.
    AcceptDialogs() {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (dialog->isVisible()) {
                    QMetaObject::invokeMethod(dialog, "accept");
                }
            }
        });
        m_timer.start(20);
    }

  private:
    QTimer m_timer;
};

}  // namespace

// Returns -1 when the station fails to load, without starting the event loop.
int TakeScreenshots(const QString& programDir, const QString& outputDir, int runSeconds) {
    StationApp app(programDir);
    if (app.Load() != 0) {
        return -1;
    }
    StationWindow& w = app.Window();
    QDir dir(outputDir);
    // Creates the output directory, along with any missing parent directories.
    dir.mkpath(QStringLiteral("."));

    QTimer::singleShot(300, &w, [&] {
        const Panels& p = w.GetPanels();
        const std::pair<QWidget*, const char*> panels[] = {
            {p.sensconfpanel, "config-sensors.png"},
            {p.prodparaconfpanel, "config-product-parameters.png"},
            {p.outputpathconfpanel, "config-output-file.png"},
            {p.recordconfpanel, "config-record-mode.png"},
        };
        // Each panel is installed as a popup, pictured through its popup frame, and removed before
        // the next one is installed.
        for (const auto& [panel, name] : panels) {
            InstallPopup(panel);
            Save(PopupFrameOf(panel), dir, QString::fromLatin1(name));
            RemovePopup(1);
        }
        if (w.Options().Available()) {
            w.OnMenu(kMenuConfigure, kItemOptions);
            Save(PopupFrameOf(w.Options().Panel()), dir, QStringLiteral("config-options.png"));
            RemovePopup(1);
        }
        // The connection test of slot 1 with its own settings, tried for real.
        ConnectionTestPanel& test = w.ConnectionTest();
        const config::SensorConfig& slot1 = app.Station().config.sensor[1];
        test.OpenFor(1);
        // Ring index 0 is RS-232; any other protocol in slot 1 selects index 1.
        SetCtrlVal(test.C().protocol, slot1.protocol == core::Protocol::Rs232 ? 0 : 1);
        test.InitConfConnectPanel();
        test.C().address->setEditText(QString::fromStdString(slot1.ipAddress));
        SetCtrlVal(test.C().tcpPort, slot1.portNumber);
        // The click really tries the connection, so the picture shows the outcome of that attempt.
        test.C().tryButton->click();
        Save(PopupFrameOf(p.comconfpanel), dir, QStringLiteral("connection-test.png"));
        RemovePopup(1);
        SavePasswordPanels(w, dir);

        // This timer is armed before the run is started below, so the pictures follow roughly
        // runSeconds of running.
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
            SaveControlChart(w, dir);
            // Both printouts of the paused run into PDF files (the script makes pictures of them).
            w.OnMenu(kMenuRun, kItemPause);
            // Stays alive until the end of this callback, so it covers both print calls.
            AcceptDialogs accept;
            PrintMenuToPdf(app.Station(), w, kItemPrintConfiguration,
                           dir.filePath(QStringLiteral("printout-configuration.pdf")).toStdString());
            PrintMenuToPdf(app.Station(), w, kItemPrintData,
                           dir.filePath(QStringLiteral("printout-monitoring-data.pdf")).toStdString());
            w.OnMenu(kMenuRun, kItemStop);
            w.close();
        });
        w.OnMenu(kMenuRun, kItemStart);
    });
    return app.Run();
}

}  // namespace vantorel::ui
