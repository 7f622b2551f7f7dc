// Helpers of the window tests: a temporary program directory holding the panel resources, the
// station loaded from it, and an answerer for the modal dialogs the station opens.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_wait.h"
#include "recording/run_control.h"
#include "ui/menu_bar.h"
#include "ui/station_app.h"
#include "ui/toolkit.h"

namespace vantorel::testing {

inline const QStringList kPanelResources = {"VantorelV46.ui", "VantorelConfV46.ui", "VantorelPWCtrlV46.ui"};

// Copies the panel resources of the build's program directory into `dir`.
inline void CopyResources(const QString& dir) {
    for (const QString& file : kPanelResources) {
        QFile::copy(QStringLiteral(VANTOREL_PROGRAM_DIR) + "/" + file, dir + "/" + file);
    }
}

// Answers every message box, question, prompt and file dialog that becomes the active modal
// widget, from a script; it records what it saw. Unscripted questions are answered No, prompts
// and file dialogs are cancelled.
class ModalAnswerer : public QObject {
  public:
    struct Seen {
        std::string title;
        std::string text;
    };
    std::vector<Seen> seen;
    std::deque<bool> confirmAnswers;
    std::deque<QString> fileAnswers;  // paths chosen in file or directory dialogs; "" cancels
    std::deque<QString> promptAnswers;
    // Runs for each message box before it is answered (e.g. to look at the window behind it).
    std::function<void(const Seen&)> onMessage;

    ModalAnswerer() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Tick);
        m_timer.start();
    }

    [[nodiscard]] bool Saw(const std::string& text) const {
        for (const Seen& s : seen) {
            if (s.text == text) {
                return true;
            }
        }
        return false;
    }

  private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!box->isVisible()) {
                return;
            }
            const Seen s{box->windowTitle().toStdString(), box->text().toStdString()};
            seen.push_back(s);
            if (onMessage) {
                onMessage(s);
            }
            QAbstractButton* button = box->button(QMessageBox::Ok);
            if (!button) {
                bool yes = false;
                if (!confirmAnswers.empty()) {
                    yes = confirmAnswers.front();
                    confirmAnswers.pop_front();
                }
                button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            }
            button->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (!files->isVisible()) {
                return;
            }
            QString path;
            if (!fileAnswers.empty()) {
                path = fileAnswers.front();
                fileAnswers.pop_front();
            }
            seen.push_back({files->windowTitle().toStdString(), path.toStdString()});
            if (path.isEmpty()) {
                files->reject();
            } else {
                files->selectFile(path);
                QMetaObject::invokeMethod(files, "accept");
            }
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            if (!input->isVisible()) {
                return;
            }
            seen.push_back({input->windowTitle().toStdString(), input->labelText().toStdString()});
            if (promptAnswers.empty()) {
                input->reject();
            } else {
                input->setTextValue(promptAnswers.front());
                promptAnswers.pop_front();
                input->accept();
            }
        }
    }

    QTimer m_timer;
};

// Processes events until `done` holds, at most `seconds`.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 10.0) {
    return core::WaitUntil(core::Timer() + seconds, done);
}

// A station loaded from a temporary program directory that holds the panel resources.
class StationFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        CopyResources(m_dir.path());
    }
    void TearDown() override {
        ui::RemovePopup(1);
        m_app.reset();
    }

    // Loads the station (panels, InitAll) and shows the main window as Run would.
    void Load() {
        m_app = std::make_unique<ui::StationApp>(m_dir.path());
        ASSERT_EQ(m_app->Load(), 0);
        W().GetPanels().sens1234panel->show();
        W().show();
    }
    [[nodiscard]] QString Dir() const { return m_dir.path(); }
    [[nodiscard]] ui::StationWindow& W() { return m_app->Window(); }
    [[nodiscard]] station::Station& St() { return m_app->Station(); }
    [[nodiscard]] ui::StationApp& App() { return *m_app; }
    // Chooses a menu item. Start returns as soon as the run is under way; the tests that choose it
    // look at what the run did, so this waits (processing events) until the run has ended.
    void Menu(int menu, int item) {
        W().OnMenu(menu, item);
        if (menu == ui::kMenuRun && item == ui::kItemStart) {
            WaitForRunEnd();
        }
    }
    void WaitForRunEnd() {
        core::WaitUntil(core::Timer() + 600.0, [this] { return !m_app || !App().Runs().Active(); });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ui::StationApp> m_app;
};

}  // namespace vantorel::testing

namespace vantorel::testing {

// Types `text` into a line edit as the operator would (replacing its text) and presses Return.
inline void TypeInto(QLineEdit* edit, const QString& text, bool pressReturn = true) {
    edit->setFocus();
    edit->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &del);
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &press);
    }
    if (pressReturn) {
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &ret);
    }
}

// Chooses entry `index` of a ring with the keyboard, as the operator would.
inline void ChooseIndex(QComboBox* combo, int index) {
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(combo, &home);
    for (int i = 0; i < index; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(combo, &down);
    }
}

}  // namespace vantorel::testing
