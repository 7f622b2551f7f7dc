#include "ui/popups.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vantorel::ui {

namespace {

// Pop-ups belong to the window the operator works in, so they appear over it.
QWidget* PopupParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

QString StartDirectory(const std::string& wanted) {
    const QString dir = QString::fromStdString(wanted);
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        return dir;
    }
    return QDir::homePath();
}

}  // namespace

void MessagePopup(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok, PopupParent());
    box.exec();
}

int ConfirmPopup(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, PopupParent());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

std::string PromptPopup(const std::string& title, const std::string& message, int maxLength) {
    QInputDialog dialog(PopupParent());
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(message));
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(maxLength);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.textValue().left(maxLength).toStdString();
}

core::FileChoice FileSelectPopup(const core::FileSelectRequest& request) {
    QFileDialog dialog(PopupParent(), QString::fromStdString(request.title),
                       StartDirectory(request.defaultDirectory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    if (!request.allowMakeDirectory) {
        dialog.setOption(QFileDialog::ReadOnly);
    }
    if (!request.fileTypes.empty()) {
        dialog.setNameFilter(QString::fromStdString(request.fileTypes));
        if (request.restrictExtension) {
            // "*.cfg": a name typed without the extension gets it.
            const QString types = QString::fromStdString(request.fileTypes);
            const qsizetype dot = types.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) {
                dialog.setDefaultSuffix(types.mid(dot + 1));
            }
        }
    }
    if (!request.defaultFileName.empty()) {
        dialog.selectFile(QString::fromStdString(request.defaultFileName));
    }
    core::FileChoice choice;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return choice;
    }
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    choice.path = path.toStdString();
    choice.result = QFileInfo(path).isFile() ? 1 : 2;
    return choice;
}

core::DirChoice DirSelectPopup(const std::string& defaultDirectory, const std::string& title) {
    QFileDialog dialog(PopupParent(), QString::fromStdString(title), StartDirectory(defaultDirectory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    core::DirChoice choice;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return choice;
    }
    choice.result = 1;
    choice.path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
    return choice;
}

}  // namespace vantorel::ui
