// The Password menu and its two pop-up panels. While protection is on, the File and Configure
// menus are dimmed until the password is entered on the password entry panel; Lock dims them
// again. The password change panel confirms the current password first, then takes the new one
// twice and the protection switch, and saves them in the password file.
#pragma once

#include <QObject>
#include <QStringList>
#include <string>

#include "access/password_state.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vantorel::ui {

class StationMenuBar;

struct PasswordEntryControls {
    QLineEdit* password = nullptr;  // the password box
    QPushButton* unlock = nullptr;
};

struct PasswordChangeControls {
    QLineEdit* current = nullptr;
    QLineEdit* newPassword = nullptr;
    QLineEdit* confirm = nullptr;
    QCheckBox* protection = nullptr;
    QPushButton* save = nullptr;
};

class PasswordPanels : public QObject {
    Q_OBJECT
  public:
    PasswordPanels(QWidget* passwordpanel, QWidget* changepwpanel);

    [[nodiscard]] bool Ok() const { return m_missing.isEmpty(); }
    [[nodiscard]] const QStringList& Missing() const { return m_missing; }

    // Once at start, before the main window shows: turns the four boxes into password boxes,
    // loads the password and the protection state from the program directory's password file and
    // sets the menus. A damaged file is reported once the event loop runs.
    void InitPasswordPanel(StationMenuBar& menus);
    // Lock, Unlock, Change Password; other item numbers are ignored.
    void MenuBarPassword(int item);

    [[nodiscard]] const access::PasswordState& State() const { return m_state; }
    // The configuration is locked: protection on and not unlocked with the password.
    [[nodiscard]] bool Locked() const { return m_locked; }
    [[nodiscard]] const PasswordEntryControls& Entry() const { return m_entry; }
    [[nodiscard]] const PasswordChangeControls& Change() const { return m_change; }

  signals:
    // The lock came on (Lock, protection switched on, start) or went (Unlock, protection off).
    void lockChanged(bool locked);

  private:
    void EnterPW();
    void CheckPassword();
    void EnaPwProtection();
    void SavePwChange();
    void SetConfigMenusDimmed(bool dimmed);
    void SetProtectionMenus(bool on);
    void DimChangeControls(bool dimmed);

    QWidget* m_passwordpanel;
    QWidget* m_changepwpanel;
    PasswordEntryControls m_entry;
    PasswordChangeControls m_change;
    QStringList m_missing;
    StationMenuBar* m_menus = nullptr;
    access::PasswordState m_state;
    bool m_locked = false;
};

}  // namespace vantorel::ui
