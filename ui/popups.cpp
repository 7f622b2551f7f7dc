/*
 * Builds each station dialog as a Qt dialog parented to the active modal widget or active window
 * and runs it modally with exec(), returning plain values in the core result types. One
 * process-wide flag, set by SetFileDialogsReadOnly, makes the file and directory dialogs read-only
 * while the configuration is locked. File choices limited to one extension go through
 * RestrictedFileDialog, which refuses other extensions when the choice is accepted.
 */
#include "ui/popups.h"

#include "ui/toolkit.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vantorel::ui {

namespace {

// A function-local static shared by SetFileDialogsReadOnly and both choice dialogs; it starts
// false, so the dialogs may change files until a lock sets it.
bool& FileDialogsReadOnly() {
    static bool readOnly = false;
    return readOnly;
}

// Pop-ups belong to the window the operator works in, so they appear over it.
QWidget* PopupParent() {
    // The modal widget comes first so a popup opened from a pop-up panel stacks above that panel;
    // with neither, the parent is null.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

QString StartDirectory(const std::string& wanted) {
    const QString dir = QString::fromStdString(wanted);
    // An empty name or one that is not an existing directory falls back to the home directory.
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        return dir;
    }
    return QDir::homePath();
}

// A file dialog that takes only names with the extension of its file types ("*.cfg"): a name
// typed without an extension gets it, any other extension is refused and the dialog stays open.
class RestrictedFileDialog : public QFileDialog {
  public:
    RestrictedFileDialog(QWidget* parent, const QString& title, const QString& directory, QString suffix)
        : QFileDialog(parent, title, directory), m_suffix(std::move(suffix)) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        // No suffix means no restriction, and directories pass on to the base dialog; the compare
        // ignores case, so "A.CFG" passes for "cfg".
        if (!m_suffix.isEmpty() && !chosen.isEmpty() &&
            QFileInfo(chosen.constFirst()).suffix().compare(m_suffix, Qt::CaseInsensitive) != 0 &&
            !QFileInfo(chosen.constFirst()).isDir()) {
            // Opened, not run: the dialog stays open behind it for another choice.
            auto* box = new QMessageBox(
                QMessageBox::NoIcon, QStringLiteral("ATTENTION!"),
                QStringLiteral("Only files with the extension \".%1\" can be chosen here.").arg(m_suffix),
                QMessageBox::Ok, this);
            // Freed on close rather than only with the dialog, which may refuse several names
            // before it closes.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
        QFileDialog::accept();
    }

  private:
    QString m_suffix;
};

}  // namespace

void MessagePopup(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok, PopupParent());
    box.exec();
}

int ConfirmPopup(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, PopupParent());
    // No is the default button, so Enter alone answers 0.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

std::string PromptPopup(const std::string& title, const std::string& message, int maxLength) {
    QInputDialog dialog(PopupParent());
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(message));
    dialog.setInputMode(QInputDialog::TextInput);
    // The dialog's line edit is found as its first QLineEdit child; without one only the cut below
    // limits the text.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        LimitBytes(edit, maxLength);
    }
    // Cancel returns empty, the same as an accepted empty text.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // The text is cut again to maxLength, with a negative length taken as 0.
    return core::Bounded(dialog.textValue().toStdString(), static_cast<std::size_t>(std::max(maxLength, 0)));
}

core::FileChoice FileSelectPopup(const core::FileSelectRequest& request) {
    QString suffix;
    if (request.restrictExtension && !request.fileTypes.empty()) {
        // "*.cfg": a name typed without the extension gets it; another extension is refused.
        const QString types = QString::fromStdString(request.fileTypes);
        const qsizetype dot = types.lastIndexOf(QLatin1Char('.'));
        // "*.cfg" gives "cfg"; "*.*" has a wildcard after the dot and gives no suffix, so nothing
        // is restricted.
        if (dot >= 0 && !types.mid(dot + 1).contains(QLatin1Char('*'))) {
            suffix = types.mid(dot + 1);
        }
    }
    RestrictedFileDialog dialog(PopupParent(), QString::fromStdString(request.title),
                                StartDirectory(request.defaultDirectory), suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // AnyFile with AcceptOpen allows both existing files and new names; the result below tells
    // them apart.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    // Read-only when the request forbids making directories or the configuration is locked.
    if (!request.allowMakeDirectory || FileDialogsReadOnly()) {
        dialog.setOption(QFileDialog::ReadOnly);
    }
    if (!request.fileTypes.empty()) {
        dialog.setNameFilter(QString::fromStdString(request.fileTypes));
    }
    if (!suffix.isEmpty()) {
        dialog.setDefaultSuffix(suffix);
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
    // 1 when the path names an existing file, otherwise 2 for a new name.
    choice.result = QFileInfo(path).isFile() ? 1 : 2;
    return choice;
}

void SetFileDialogsReadOnly(bool readOnly) {
    FileDialogsReadOnly() = readOnly;
}

core::DirChoice DirSelectPopup(const std::string& defaultDirectory, const std::string& title) {
    QFileDialog dialog(PopupParent(), QString::fromStdString(title), StartDirectory(defaultDirectory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // The same lock flag as the file dialog, so a locked station can still pick a directory but
    // not change one.
    if (FileDialogsReadOnly()) {
        dialog.setOption(QFileDialog::ReadOnly);
    }
    core::DirChoice choice;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return choice;
    }
    choice.result = 1;
    choice.path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
    return choice;
}

}  // namespace vantorel::ui
