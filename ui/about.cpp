/*
 * Builds the About text from the station's version and the directories in use, and shows it in a
 * modal box that blocks until OK is pressed; AboutText takes the directories as an argument, so it
 * can be built without the dialog.
 */
#include "ui/about.h"

#include <QDir>
#include <QMessageBox>

#include "core/version.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

// The four arguments fill %1 to %4 in order; both paths get native separators, and %2 is whatever
// core::OriginText returns for dirs.origin.
QString AboutText(const core::StationDirs& dirs) {
    return QStringLiteral(
               "Vantorel Station %1\n"
               "Monitors and records up to eight measuring sensors.\n\n"
               "Licence: GPL-3.0-or-later. This is free software: you may change and redistribute "
               "it; it comes with NO WARRANTY, to the extent permitted by law.\n\n"
               "Station directory (%2):\n%3\n"
               "The start-up file, the address history, the COM port map and the station's other "
               "files are kept here.\n\n"
               "Panel files:\n%4")
        .arg(QString::fromLatin1(core::Version()), core::OriginText(dirs.origin),
             QDir::toNativeSeparators(dirs.stationDir), QDir::toNativeSeparators(dirs.panelDir));
}

void ShowAbout(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kAboutTitle), AboutText(StationDirsInUse()),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("aboutBox"));
    // Selectable text lets the operator copy the directory paths out of the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

}  // namespace vantorel::ui
