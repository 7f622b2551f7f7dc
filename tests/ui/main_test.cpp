// GoogleTest inside a QApplication, so the window tests run real widgets (on the offscreen platform).
#include <gtest/gtest.h>
#include <QApplication>

#include "ui/style.h"

namespace {

// The offscreen platform notes for every new window what it cannot do (size hints, raising): noise.
QtMessageHandler g_defaultHandler = nullptr;
void FilterNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    g_defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    g_defaultHandler = qInstallMessageHandler(FilterNoise);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The windows live on beyond a closed main window between tests.
    QApplication::setQuitOnLastWindowClosed(false);
    vantorel::ui::ApplyStationStyle(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
