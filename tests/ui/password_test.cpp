// The Password menu on the real windows: the start without a password file, a new password that
// locks the station after a restart, the masked box's key and mouse rules, the change panel's
// refusals, a damaged password file, a save that fails, and a run that leaves the lock as it found it.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "access/password_file.h"
#include "tests/config/file_helpers.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/password_box.h"
#include "ui/password_panels.h"

namespace vantorel::testing {
namespace {

using ui::kItemChangePassword;
using ui::kItemLock;
using ui::kItemUnlock;
using ui::kMenuPassword;

class GuiPasswordTest : public StationFixture {
  protected:
    [[nodiscard]] std::string FilePath() const { return (Dir() + "/pwprt.zip").toStdString(); }
    void WriteFile(const std::string& password, const std::string& state) {
        WriteBytes(FilePath(), access::PasswordFileText(password, state, 5));
    }
    [[nodiscard]] bool Dimmed(int number) {
        QAction* a = W().Menus().Item(number);
        return ui::IsMenuDimmed(a ? a : W().Menus().Menu(number));
    }
    // File and Configure dimmed, and Lock and Unlock dimmed.
    [[nodiscard]] std::pair<bool, bool> MenuState() {
        EXPECT_EQ(Dimmed(ui::kMenuFile), Dimmed(ui::kMenuConfigure));
        EXPECT_EQ(Dimmed(kItemLock), Dimmed(kItemUnlock));
        EXPECT_FALSE(Dimmed(kItemChangePassword));
        return {Dimmed(ui::kMenuFile), Dimmed(kItemLock)};
    }
    [[nodiscard]] const ui::PasswordEntryControls& Entry() { return W().Password().Entry(); }
    [[nodiscard]] const ui::PasswordChangeControls& Change() { return W().Password().Change(); }

    // Keys go to whatever has the focus, as the operator's keyboard does.
    static QWidget* Focused() { return QApplication::focusWidget(); }
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QWidget* target = Focused();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }
    static void Type(const QString& text) {
        for (const QChar c : text) {
            Key(0, Qt::NoModifier, QString(c));
        }
    }
    static void Return() { Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    static void Tab(bool back = false) {
        Key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    static void Click(QWidget* w, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    static QString Value(QLineEdit* box) {
        QString value;
        EXPECT_EQ(ui::PasswordCtrl_GetAttribute(box->window(), box->objectName(), ui::kPasswordValue, value),
                  0);
        return value;
    }
    // Waits until the box has the focus, as it has once its pop-up is active. The offscreen
    // platform has no window manager: a pop-up that a closed message box leaves behind is not made
    // active again, as a desktop would; the test does that for it.
    static bool HasFocus(QWidget* w) {
        QWidget* window = w->window();
        if (window->isVisible() && QApplication::activeModalWidget() == window &&
            QApplication::activeWindow() != window) {
            QApplication::setActiveWindow(window);
        }
        return WaitFor([w] { return QApplication::focusWidget() == w; }, 5.0);
    }
    static bool ChangeControlsDimmed(const ui::PasswordChangeControls& c) {
        const bool dimmed = ui::IsDimmed(c.newPassword);
        EXPECT_EQ(ui::IsDimmed(c.confirm), dimmed);
        EXPECT_EQ(ui::IsDimmed(c.protection), dimmed);
        EXPECT_EQ(ui::IsDimmed(c.save), dimmed);
        return dimmed;
    }
    // Opens the change panel and confirms `current` with Enter.
    void ConfirmCurrent(const QString& current) {
        Menu(kMenuPassword, kItemChangePassword);
        ASSERT_TRUE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));
        ASSERT_TRUE(HasFocus(Change().current));
        Type(current);
        Return();
    }
    // Types new and confirm (Tab between them) after a confirmed current password.
    void NewAndConfirm(const QString& password, const QString& confirm) {
        ASSERT_TRUE(HasFocus(Change().newPassword));
        Type(password);
        Tab();
        ASSERT_EQ(Focused(), Change().confirm);
        Type(confirm);
    }
    void PressSave() {
        Change().save->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(Focused(), Change().save);
        Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    }
};

TEST_F(GuiPasswordTest, ANewPasswordLocksTheStationFromTheNextStartOn) {
    Load();
    ModalAnswerer answers;
    // No password file: unlocked, protection off.
    EXPECT_EQ(MenuState(), std::make_pair(false, true));
    EXPECT_FALSE(Change().protection->isChecked());

    // The default password is the current one.
    ConfirmCurrent(QString::fromLatin1(access::kDefaultPassword));
    EXPECT_FALSE(ChangeControlsDimmed(Change()));
    NewAndConfirm("Night Shift", "Night Shift");
    // The protection box acts on the menus at once.
    Tab();
    ASSERT_EQ(Focused(), Change().protection);
    Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(Change().protection->isChecked());
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
    PressSave();
    EXPECT_FALSE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));
    EXPECT_TRUE(answers.seen.empty());

    const std::string text = ReadBytes(FilePath());
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[36], access::ScramblePassword("Night Shift"));
    EXPECT_EQ(lines[79], "eq");
    EXPECT_EQ(lines[80], access::ScramblePassword("Night Shift"));

    // After a restart File and Configure are locked, and only the new password opens them.
    m_app.reset();
    Load();
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
    EXPECT_TRUE(Change().protection->isChecked());
    for (const char* wrong : {"night shift", "NIGHT SHIFT", "4817302956"}) {
        Menu(kMenuPassword, kItemUnlock);
        ASSERT_TRUE(HasFocus(Entry().password));
        Type(QString::fromLatin1(wrong));
        Return();
        ASSERT_EQ(answers.seen.size(), 1u) << wrong;
        EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
        EXPECT_EQ(answers.seen[0].text, "Wrong password. \nPlease try again.");
        answers.seen.clear();
        // The panel stays open with the text typed.
        EXPECT_TRUE(ui::IsPopupInstalled(W().GetPanels().passwordpanel));
        EXPECT_EQ(Value(Entry().password), QString::fromLatin1(wrong));
        EXPECT_EQ(MenuState(), std::make_pair(true, false));
    }
    // Unlock empties the box first.
    Menu(kMenuPassword, kItemUnlock);
    EXPECT_EQ(Value(Entry().password), "");
    ASSERT_TRUE(HasFocus(Entry().password));
    Type("Night Shift");
    Return();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_FALSE(ui::IsPopupInstalled(W().GetPanels().passwordpanel));
    EXPECT_EQ(MenuState(), std::make_pair(false, false));

    Menu(kMenuPassword, kItemLock);
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
}

TEST_F(GuiPasswordTest, TheBoxKeepsItsTextHiddenAndItsCaretAtTheEnd) {
    Load();
    ModalAnswerer answers;
    Menu(kMenuPassword, kItemUnlock);
    QLineEdit* box = Entry().password;
    ASSERT_TRUE(HasFocus(box));
    int beeps = 0;
    QObject::connect(ui::PasswordBoxOf(box), &ui::PasswordBox::beeped, [&beeps] { ++beeps; });

    // 20 characters are taken; the 21st beeps and is dropped.
    Type("abcdefghijKLMNOPQRS~");
    EXPECT_EQ(beeps, 0);
    Type("u");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Value(box), "abcdefghijKLMNOPQRS~");
    EXPECT_EQ(box->text(), QString(20, '*'));
    EXPECT_EQ(box->displayText(), QString(20, '*'));

    // A click only focuses; arrows, Home and Shift+Home move nothing; Backspace takes the last
    // character, and the next one goes to the end.
    Click(box, QPoint(12, box->height() / 2));
    EXPECT_EQ(box->cursorPosition(), 20);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Left, Qt::NoModifier}, std::pair{Qt::Key_Home, Qt::NoModifier},
          std::pair{Qt::Key_Home, Qt::ShiftModifier}}) {
        Key(key, modifiers);
    }
    EXPECT_EQ(box->cursorPosition(), 20);
    EXPECT_FALSE(box->hasSelectedText());
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    Type("x");
    EXPECT_EQ(Value(box), "abcdefghijKLMNOPQRSx");
    Key(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    EXPECT_EQ(Value(box), "abcdefghijKLMNOPQRSx");

    // Ctrl combinations do nothing: no paste, no select all.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(Value(box), "abcdefghijKLMNOPQR");

    // The hidden text is nowhere in the widget tree: not in a property, not for accessibility.
    const QString secret = QStringLiteral("abcdefghijKLMNOPQR");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Value).contains(QStringLiteral("abc")));
    EXPECT_FALSE(box->inputMethodQuery(Qt::ImSurroundingText).toString().contains(QStringLiteral("abc")));
    QList<QObject*> objects = W().GetPanels().passwordpanel->findChildren<QObject*>();
    objects << W().GetPanels().passwordpanel;
    for (QObject* object : objects) {
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QString value = meta->property(i).read(object).toString();
            EXPECT_FALSE(value.contains(QStringLiteral("abc"))) << meta->property(i).name();
        }
    }

    // Tab away and back selects the whole text: a character replaces it, Backspace empties it.
    Tab();
    ASSERT_EQ(Focused(), Entry().unlock);
    Tab(true);
    ASSERT_EQ(Focused(), box);
    ASSERT_EQ(box->selectedText().size(), 18);
    Type("Z");
    EXPECT_EQ(Value(box), "Z");
    EXPECT_EQ(box->text(), "*");
    Type("YX");
    Tab();
    Tab(true);
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(Value(box), "");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(answers.seen.empty());
}

TEST_F(GuiPasswordTest, AttributesAndTheirRefusals) {
    Load();
    QWidget* panel = W().GetPanels().passwordpanel;
    const QString box = Entry().password->objectName();
    int number = 0;
    EXPECT_EQ(ui::PasswordCtrl_GetAttribute(panel, box, ui::kPasswordMaxLength, number), 0);
    EXPECT_EQ(number, 20);
    EXPECT_EQ(ui::PasswordCtrl_SetAttribute(panel, box, ui::kPasswordValue, QString(25, 'q')), 0);
    EXPECT_EQ(Value(Entry().password), QString(20, 'q'));
    EXPECT_EQ(ui::PasswordCtrl_SetAttribute(panel, box, ui::kPasswordMaskChar, '#'), 0);
    EXPECT_EQ(Entry().password->text(), QString(20, '#'));
    EXPECT_EQ(Entry().password->displayText(), QString(20, '#'));
    EXPECT_EQ(ui::PasswordCtrl_SetAttribute(panel, box, ui::kPasswordMaskChar, 0), 0);
    EXPECT_EQ(ui::PasswordCtrl_GetAttribute(panel, box, ui::kPasswordMaskChar, number), 0);
    EXPECT_EQ(number, '*');
    // The maximum length stays within 0..255 and empties the box.
    EXPECT_EQ(ui::PasswordCtrl_SetAttribute(panel, box, ui::kPasswordMaxLength, 300), 0);
    EXPECT_EQ(ui::PasswordCtrl_GetAttribute(panel, box, ui::kPasswordMaxLength, number), 0);
    EXPECT_EQ(number, 255);
    EXPECT_EQ(Value(Entry().password), "");

    QString text;
    EXPECT_EQ(ui::PasswordCtrl_GetAttribute(panel, box, 999, number), ui::kPasswordInvalidAttribute);
    EXPECT_EQ(ui::PasswordCtrl_SetAttribute(panel, box, ui::kPasswordValue, 5),
              ui::kPasswordInvalidAttribute);
    EXPECT_EQ(ui::PasswordCtrl_GetAttribute(panel, box, ui::kPasswordMaskChar, text),
              ui::kPasswordInvalidAttribute);
    // A control that is no password box, and one the panel does not hold.
    EXPECT_EQ(ui::PasswordCtrl_GetAttribute(panel, "pwUnlock", ui::kPasswordValue, text),
              ui::kPasswordNotABox);
    EXPECT_EQ(ui::PasswordCtrl_SetAttribute(panel, "pwNew", ui::kPasswordMaxLength, 5), ui::kPasswordNotABox);
    EXPECT_EQ(ui::PasswordCtrl_ConvertFromString(panel, "pwUnlock"), ui::kPasswordNotABox);
}

TEST_F(GuiPasswordTest, TheChangePanelRefusesWhatIsNotRight) {
    WriteFile("Day Shift", "ON");
    Load();
    ModalAnswerer answers;
    const ui::PasswordChangeControls& c = Change();

    // A wrong current password empties the boxes and keeps the rest dimmed.
    ConfirmCurrent("day shift");
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Wrong password. \nPlease try again.");
    EXPECT_EQ(Value(c.current), "");
    EXPECT_TRUE(ChangeControlsDimmed(c));

    // New and confirm differ: both emptied, nothing written, the panel stays.
    const std::string former = ReadBytes(FilePath());
    answers.seen.clear();
    ASSERT_TRUE(HasFocus(c.current));
    Type("Day Shift");
    Return();
    ASSERT_FALSE(ChangeControlsDimmed(c));
    NewAndConfirm("Late Shift", "Late shift");
    PressSave();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Confirm password failed. \nPlease try again.");
    EXPECT_EQ(Value(c.newPassword), "");
    EXPECT_EQ(Value(c.confirm), "");
    EXPECT_TRUE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));

    // A character the file cannot carry is refused with its reason.
    answers.seen.clear();
    c.newPassword->setFocus(Qt::OtherFocusReason);
    NewAndConfirm(QStringLiteral("Sp\u00e4t"), QStringLiteral("Sp\u00e4t"));
    PressSave();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_NE(answers.seen[0].text.find("no accented letters"), std::string::npos);
    EXPECT_EQ(ReadBytes(FilePath()), former);

    // The current password box changed after its confirmation: Save does nothing.
    answers.seen.clear();
    c.current->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(HasFocus(c.current));
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    PressSave();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ReadBytes(FilePath()), former);
    EXPECT_TRUE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));
    ui::ClosePopup(W().GetPanels().changepwpanel);
    EXPECT_FALSE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));

    // Empty new and confirm keep the password and store the protection box's state.
    ConfirmCurrent("Day Shift");
    c.protection->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_FALSE(c.protection->isChecked());
    EXPECT_EQ(MenuState(), std::make_pair(false, true));
    PressSave();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_FALSE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));
    const access::PasswordFileContent saved = access::ReadPasswordText(ReadBytes(FilePath()));
    EXPECT_EQ(saved.passWord, "Day Shift");
    EXPECT_EQ(saved.passWordEnable, "OFF");
    EXPECT_EQ(W().Password().State().passWord, "Day Shift");
}

TEST_F(GuiPasswordTest, ADamagedFileKeepsTheLockAndSaysSoOnce) {
    const struct {
        const char* why;
        int lines;            // the file is cut off after these lines; 0: a directory in its place
        const char* unlocks;  // the password that unlocks, or nullptr
        const char* says;     // what the message says is wrong with the file
    } cases[] = {
        {"cut off after the password line", 60, "Day Shift", "is damaged"},
        {"cut off before the password line", 20, nullptr, "is damaged"},
        // There but unreadable, for root too: it may hold a password, so the lock stays shut.
        {"a directory in its place", 0, nullptr, "cannot be read (it is a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all(FilePath());
        if (c.lines == 0) {
            std::filesystem::create_directory(FilePath());
        } else {
            const std::string whole = access::PasswordFileText("Day Shift", "OFF", 3);
            std::size_t end = 0;
            for (int n = 0; n < c.lines; ++n) {
                end = whole.find("\r\n", end) + 2;
            }
            WriteBytes(FilePath(), whole.substr(0, end));
        }
        ModalAnswerer answers;
        Load();
        // Locked at once, and told once the event loop runs.
        EXPECT_EQ(MenuState(), std::make_pair(true, false));
        ASSERT_TRUE(WaitFor([&] { return !answers.seen.empty(); }));
        core::Pause(0.2);
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
        EXPECT_NE(answers.seen[0].text.find(FilePath()), std::string::npos);
        EXPECT_NE(answers.seen[0].text.find(c.says), std::string::npos) << answers.seen[0].text;
        EXPECT_NE(answers.seen[0].text.find("remove this file"), std::string::npos);
        answers.seen.clear();

        for (const char* typed : {"Day Shift", access::kDefaultPassword, ""}) {
            Menu(kMenuPassword, kItemUnlock);
            ASSERT_TRUE(HasFocus(Entry().password));
            Type(QString::fromLatin1(typed));
            Return();
            const bool opens = c.unlocks && std::string(typed) == c.unlocks;
            EXPECT_EQ(MenuState().first, !opens) << typed;
            EXPECT_EQ(answers.seen.size(), opens ? 0u : 1u) << typed;
            answers.seen.clear();
            ui::RemovePopup(1);
            Menu(kMenuPassword, kItemLock);
        }
        m_app.reset();
    }
    std::filesystem::remove_all(FilePath());
}

// A password carried over from a station that wrote it in the Western Windows code page holds the
// bytes 0x80, 0x96 and 0x92 for the euro sign, the dash and the typographic apostrophe: typed on
// the keyboard, those characters match it, and their ASCII look-alikes do not.
TEST_F(GuiPasswordTest, ACarriedOverPasswordWithWindowsCharactersMatchesWhatIsTyped) {
    WriteFile(std::string("Ab\x80\x96\x92"
                          "9"),
              "ON");
    ModalAnswerer answers;
    Load();
    EXPECT_EQ(MenuState(), std::make_pair(true, false));
    EXPECT_TRUE(answers.seen.empty());

    Menu(kMenuPassword, kItemUnlock);
    ASSERT_TRUE(HasFocus(Entry().password));
    Type(QStringLiteral("Ab\u20ac-'9"));
    Return();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, access::kWrongPassword);
    answers.seen.clear();
    ui::RemovePopup(1);
    EXPECT_EQ(MenuState(), std::make_pair(true, false));

    Menu(kMenuPassword, kItemUnlock);
    ASSERT_TRUE(HasFocus(Entry().password));
    Type(QStringLiteral("Ab\u20ac\u2013\u20199"));
    Return();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(MenuState(), std::make_pair(false, false));

    // The change panel takes it as the current password too.
    ConfirmCurrent(QStringLiteral("Ab\u20ac\u2013\u20199"));
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_FALSE(ChangeControlsDimmed(Change()));
}

TEST_F(GuiPasswordTest, AFailedSaveSaysSoAndKeepsTheFormerPassword) {
    WriteFile("Day Shift", "ON");
    const std::string former = ReadBytes(FilePath());
    Load();
    ModalAnswerer answers;
    ConfirmCurrent("Day Shift");
    NewAndConfirm("Late Shift", "Late Shift");
    {
        const FileSizeLimit limit(200);
        PressSave();
    }
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
    EXPECT_NE(answers.seen[0].text.find("could not be saved"), std::string::npos) << answers.seen[0].text;
    EXPECT_NE(answers.seen[0].text.find("File too large"), std::string::npos) << answers.seen[0].text;
    EXPECT_TRUE(ui::IsPopupInstalled(W().GetPanels().changepwpanel));
    EXPECT_EQ(ReadBytes(FilePath()), former);
    EXPECT_EQ(W().Password().State().passWord, "Day Shift");
    ui::ClosePopup(W().GetPanels().changepwpanel);

    // The former password is still the current one.
    answers.seen.clear();
    ConfirmCurrent("Day Shift");
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_FALSE(ChangeControlsDimmed(Change()));
}

// After "Wrong password" the wrong text is selected in its box: the password typed next replaces
// it instead of being added to it.
TEST_F(GuiPasswordTest, TypingAfterAWrongPasswordReplacesIt) {
    WriteFile("Day Shift", "ON");
    Load();
    ModalAnswerer answers;
    Menu(kMenuPassword, kItemUnlock);
    ASSERT_TRUE(HasFocus(Entry().password));
    Type("Day Shfit");
    Return();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, access::kWrongPassword);
    ASSERT_TRUE(HasFocus(Entry().password));
    EXPECT_EQ(Entry().password->selectedText().size(), 9) << "the wrong text is selected";
    Type("Day Shift");
    EXPECT_EQ(Value(Entry().password), "Day Shift");
    Return();
    EXPECT_EQ(answers.seen.size(), 1u);
    EXPECT_FALSE(ui::IsPopupInstalled(W().GetPanels().passwordpanel));
    EXPECT_EQ(MenuState(), std::make_pair(false, false));
}

// Under the lock a file dialog only chooses: Print Configuration's dialog offers no Rename, Delete
// or New Folder, so no configuration, start-up or password file is removed through it. Unlocked,
// the same dialog is the ordinary one.
TEST_F(GuiPasswordTest, FileDialogsUnderTheLockAreReadOnly) {
    WriteFile("Day Shift", "ON");
    Load();
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        if (!locked) {
            ModalAnswerer answers;
            Menu(kMenuPassword, kItemUnlock);
            ASSERT_TRUE(HasFocus(Entry().password));
            Type("Day Shift");
            Return();
            ASSERT_EQ(MenuState(), std::make_pair(false, false));
        }
        bool seen = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            // "No file selected" follows the cancelled choice.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(QMessageBox::Ok)->click();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            seen = true;
            EXPECT_EQ(dialog->testOption(QFileDialog::ReadOnly), locked);
            // Rename and Delete of the context menu, the Delete key and editing a name in place all
            // ask the model, which a read-only dialog makes read-only.
            auto* model = dialog->findChild<QFileSystemModel*>();
            auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            EXPECT_TRUE(model && newFolder);
            if (model && newFolder) {
                EXPECT_EQ(model->isReadOnly(), locked);
                EXPECT_EQ(newFolder->isEnabled(), !locked);
            }
            dialog->reject();
        });
        look.start(5);
        Menu(ui::kMenuPrint, ui::kItemPrintConfiguration);
        look.stop();
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(FilePath())));
}

TEST_F(GuiPasswordTest, ARunLeavesTheLockAsItFoundIt) {
    WriteFile("Day Shift", "ON");
    Load();
    ModalAnswerer answers;
    // A continuous run of no sensor, without files: it runs until Stop.
    for (int n = 1; n <= core::kSlotCount; ++n) {
        St().config.sensor[n].enable = 0;
    }
    St().config.output.saveData = 0;
    St().config.record.mode = core::RecordMode::Continuous;
    St().config.record.interval = 1;
    W().ShowConfiguration();

    for (const bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "locked");
        if (unlocked) {
            Menu(kMenuPassword, kItemUnlock);
            ASSERT_TRUE(HasFocus(Entry().password));
            Type("Day Shift");
            Return();
        }
        const std::pair<bool, bool> before = MenuState();
        EXPECT_EQ(before.first, !unlocked);
        // Start returns once the run is under way; the menus are looked at once it records.
        W().OnMenu(ui::kMenuRun, ui::kItemStart);
        ASSERT_TRUE(WaitFor([&] { return App().Runs().Status().state == core::RunState::Running; }));
        EXPECT_TRUE(Dimmed(ui::kMenuFile));
        EXPECT_TRUE(Dimmed(ui::kMenuPassword));
        Menu(ui::kMenuRun, ui::kItemStop);
        WaitForRunEnd();
        EXPECT_FALSE(App().Runs().Active());
        EXPECT_EQ(MenuState(), before);
        EXPECT_FALSE(Dimmed(ui::kMenuPassword));
    }
    EXPECT_TRUE(answers.seen.empty());
}

}  // namespace
}  // namespace vantorel::testing
