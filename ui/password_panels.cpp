/*
 * Wires the password entry and password change panels to the Password menu: four text boxes become
 * masked password boxes whose hidden values are read back through the password box attributes and
 * turned into bytes for the access layer's checks. The constructor finds the controls and connects
 * them only when none is missing; InitPasswordPanel must run next, since it stores the menu bar
 * that the dimming helpers and MenuBarPassword use. m_locked mirrors whether the File and
 * Configure menus are dimmed and drives lockChanged.
 */
#include "ui/password_panels.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "access/password_file.h"
#include "core/event_wait.h"
#include "core/station_files.h"
#include "ui/menu_bar.h"
#include "ui/password_box.h"
#include "ui/popups.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

// The password file holds bytes. A typed character is taken as the byte it stands for in a
// Western code page (Latin-1, and Windows-1252 for the euro sign, dashes and quotes), so a password
// file written on a station with that code page still matches; any other character becomes a
// control byte, which no password the station stores holds.
std::string Bytes(const QString& text) {
    // One byte per character: "abc" gives three bytes, and an unmapped character still takes its
    // place as '\x01', so the length always equals the number of typed characters.
    std::string bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int byte = access::PasswordByte(c.unicode());
        bytes += byte >= 0 ? static_cast<char>(byte) : '\x01';
    }
    return bytes;
}

// The line edit's own text holds only mask characters, so the hidden value is read through the
// password box attribute, addressed by the box's top-level panel and object name; the returned
// code is ignored.
QString ValueOf(QLineEdit* box) {
    QString value;
    PasswordCtrl_GetAttribute(box->window(), box->objectName(), kPasswordValue, value);
    return value;
}

// Clears the hidden value through the same attribute path that ValueOf reads.
void Empty(QLineEdit* box) {
    PasswordCtrl_SetAttribute(box->window(), box->objectName(), kPasswordValue, QString());
}

}  // namespace

PasswordPanels::PasswordPanels(QWidget* passwordpanel, QWidget* changepwpanel)
    : m_passwordpanel(passwordpanel), m_changepwpanel(changepwpanel) {
    Controls entry(passwordpanel);
    m_entry.password = entry.Get<QLineEdit>(QStringLiteral("pwEntry"));
    m_entry.unlock = entry.Get<QPushButton>(QStringLiteral("pwUnlock"));
    Controls change(changepwpanel);
    m_change.current = change.Get<QLineEdit>(QStringLiteral("pwCurrent"));
    m_change.newPassword = change.Get<QLineEdit>(QStringLiteral("pwNew"));
    m_change.confirm = change.Get<QLineEdit>(QStringLiteral("pwConfirm"));
    m_change.protection = change.Get<QCheckBox>(QStringLiteral("pwProtection"));
    m_change.save = change.Get<QPushButton>(QStringLiteral("pwSave"));
    m_missing << entry.Missing() << change.Missing();
    // With any control missing nothing is connected and Ok() reports false; the names from both
    // panels are kept for the caller to report.
    if (!m_missing.isEmpty()) {
        return;
    }
    // Enter in the password box and the Unlock button share one handler; on the change panel only
    // Enter in the current-password box checks it.
    connect(m_entry.password, &QLineEdit::returnPressed, this, &PasswordPanels::EnterPW);
    connect(m_entry.unlock, &QPushButton::clicked, this, &PasswordPanels::EnterPW);
    connect(m_change.current, &QLineEdit::returnPressed, this, &PasswordPanels::CheckPassword);
    connect(m_change.protection, &QCheckBox::clicked, this, &PasswordPanels::EnaPwProtection);
    connect(m_change.save, &QPushButton::clicked, this, &PasswordPanels::SavePwChange);
}

void PasswordPanels::InitPasswordPanel(StationMenuBar& menus) {
    // Stored first: SetProtectionMenus and SetConfigMenusDimmed dereference m_menus, and
    // MenuBarPassword ignores every item until it is set.
    m_menus = &menus;
    m_state.passWordFileName =
        QDir::toNativeSeparators(ProgramFile(QString::fromLatin1(core::kPasswordFile))).toStdString();
    for (QLineEdit* box : {m_entry.password, m_change.current, m_change.newPassword, m_change.confirm}) {
        QWidget* panel = box->window();
        // Each box's own top-level window is taken as its panel, so the entry box and the three
        // change boxes are found on their separate panels.
        PasswordCtrl_ConvertFromString(panel, box->objectName());
        PasswordCtrl_SetAttribute(panel, box->objectName(), kPasswordMaxLength,
                                  static_cast<int>(access::kPasswordMax));
        // The char '*' selects the numeric overload, giving the mask by its character code.
        PasswordCtrl_SetAttribute(panel, box->objectName(), kPasswordMaskChar, '*');
    }
    const access::LoadResult loaded = access::LoadPasswordState(m_state);
    // Without a file, protection counts as off: the configuration menus are opened and Lock and
    // Unlock dimmed.
    if (loaded == access::LoadResult::NoFile) {
        // The protection box keeps what its panel resource gives it.
        SetProtectionMenus(false);
        return;
    }
    const bool on = access::ProtectionOn(m_state);
    SetCtrlVal(m_change.protection, on ? 1 : 0);
    SetProtectionMenus(on);
    if (loaded == access::LoadResult::Damaged) {
        const std::string text = access::DamagedFileText(m_state);
        // Deferred with a zero timer because this runs before the event loop; the text is copied
        // into the lambda because the local goes out of scope.
        QTimer::singleShot(0, this, [text] { MessagePopup("ATTENTION!", text); });
    }
}

void PasswordPanels::MenuBarPassword(int item) {
    if (!m_menus) {
        return;
    }
    switch (item) {
        case kItemLock:
            SetConfigMenusDimmed(true);
            break;
        case kItemUnlock:
            // Emptied before showing, so a previous attempt never appears in the box.
            Empty(m_entry.password);
            InstallPopup(m_passwordpanel);
            m_entry.password->setFocus(Qt::OtherFocusReason);
            break;
        case kItemChangePassword:
            Empty(m_change.current);
            Empty(m_change.newPassword);
            Empty(m_change.confirm);
            // Until CheckPassword accepts the current password, only the current-password box can
            // be used.
            DimChangeControls(true);
            InstallPopup(m_changepwpanel);
            m_change.current->setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
    }
}

void PasswordPanels::EnterPW() {
    if (!access::PasswordMatches(m_state, Bytes(ValueOf(m_entry.password)))) {
        // The panel stays open and the box keeps its text, selected, so that the next password
        // typed replaces the wrong one instead of being added to it.
        MessagePopup("ATTENTION!", access::kWrongPassword);
        GiveFocusBack(m_entry.password);
        return;
    }
    // Undims the menus, lifts the file dialog restriction and emits lockChanged(false) only if it
    // was locked, then removes the entry panel.
    SetConfigMenusDimmed(false);
    RemovePopup(1);
}

void PasswordPanels::CheckPassword() {
    if (!access::PasswordMatches(m_state, Bytes(ValueOf(m_change.current)))) {
        // A wrong current password empties all three boxes and dims the rest again, so the whole
        // sequence restarts from the current password.
        Empty(m_change.current);
        Empty(m_change.newPassword);
        Empty(m_change.confirm);
        DimChangeControls(true);
        MessagePopup("ATTENTION!", access::kWrongPassword);
        return;
    }
    DimChangeControls(false);
    m_change.newPassword->setFocus(Qt::OtherFocusReason);
}

void PasswordPanels::EnaPwProtection() {
    // The menus follow the box at once; the file changes only on Save.
    SetProtectionMenus(m_change.protection->isChecked());
}

void PasswordPanels::SavePwChange() {
    access::PasswordChange change;
    change.current = Bytes(ValueOf(m_change.current));
    change.newPassword = Bytes(ValueOf(m_change.newPassword));
    change.confirm = Bytes(ValueOf(m_change.confirm));
    change.protection = m_change.protection->isChecked();
    std::string reason;
    const auto seed = static_cast<uint32_t>(core::Timer());
    switch (access::SavePwChange(m_state, change, seed, reason)) {
        // No message and no box emptied here; every typed value stays.
        case access::SaveResult::WrongCurrent:
            break;
        case access::SaveResult::ConfirmFailed:
            // The current password stays, so only the new one has to be typed again twice.
            Empty(m_change.newPassword);
            Empty(m_change.confirm);
            MessagePopup("ATTENTION!", access::kConfirmFailed);
            break;
        case access::SaveResult::NotStorable:
            Empty(m_change.newPassword);
            Empty(m_change.confirm);
            MessagePopup("ATTENTION!", access::kNotStorable);
            break;
        case access::SaveResult::WriteFailed:
            // A failed write keeps the panel and every box as typed, so Save can be pressed again.
            MessagePopup("ATTENTION!", access::SaveFailedText(m_state, reason));
            break;
        case access::SaveResult::Saved:
            RemovePopup(1);
            break;
    }
}

void PasswordPanels::SetConfigMenusDimmed(bool dimmed) {
    SetMenuDimmed(m_menus->Menu(kMenuFile), dimmed);
    SetMenuDimmed(m_menus->Menu(kMenuConfigure), dimmed);
    SetFileDialogsReadOnly(dimmed);
    // lockChanged fires only on a change: Lock chosen twice dims twice but emits once.
    if (m_locked != dimmed) {
        m_locked = dimmed;
        emit lockChanged(dimmed);
    }
}

// Protection on locks the configuration and enables Lock and Unlock; off unlocks it and dims both
// items.
void PasswordPanels::SetProtectionMenus(bool on) {
    SetConfigMenusDimmed(on);
    SetMenuDimmed(m_menus->Item(kItemLock), !on);
    SetMenuDimmed(m_menus->Item(kItemUnlock), !on);
}

void PasswordPanels::DimChangeControls(bool dimmed) {
    // The current-password box is left out of the list, so it stays usable while the others are
    // dimmed.
    for (QWidget* control : std::initializer_list<QWidget*>{m_change.newPassword, m_change.confirm,
                                                            m_change.protection, m_change.save}) {
        SetDimmed(control, dimmed);
    }
}

}  // namespace vantorel::ui
