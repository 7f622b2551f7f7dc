// The layer between the station's windows and Qt Widgets: the program directory, panels loaded from
// the resource files at run time, control values and attributes, modal pop-up panels and the wait
// cursor. The windows reach Qt's widgets through these few operations, so the rules they follow
// (a caption goes with its control, a value set by the program is no operator edit) hold everywhere.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/station_dir.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vantorel::ui {

// --- the program directory: where the start-up file, the history and the station's other files
// live (the station directory), and the panel directory, where the panel resources are read ---
// Sets both directories to `dir` (a build tree or a portable copy).
void SetProgramDir(const QString& dir);
[[nodiscard]] QString ProgramDir();
// A file in the program directory.
[[nodiscard]] QString ProgramFile(const QString& name);
// Sets the program directory to the station directory and the panel directory as chosen at start.
void SetStationDirs(const core::StationDirs& dirs);
// The directories in use, with how the station directory was chosen.
[[nodiscard]] const core::StationDirs& StationDirsInUse();
[[nodiscard]] QString PanelDir();

// --- panels ---
// Loads (once) the resource file `file` from the panel directory and takes out its panel
// `number` (the root's direct child "panel<number>"), giving it to `parent` (nullptr: a top-level
// panel). Returns nullptr when the file is missing or damaged or holds no such panel.
[[nodiscard]] QWidget* LoadPanel(QWidget* parent, const QString& file, int number);
// Why the last LoadPanel that failed did so: the file and the system's or the loader's reason.
[[nodiscard]] QString LastPanelError();
// Forgets the loaded resource files and deletes what is left of them.
void DiscardPanelCache();

// Finds the controls of a panel by object name and remembers the names it could not find, so a
// resource that lacks a control is caught at start as a damaged resource. Controls of features
// newer than the first panel files are looked up with Find: an older file edited by an operator may
// lack them, and the feature is then left out instead of the station ending.
class Controls {
  public:
    explicit Controls(QWidget* panel) : m_panel(panel) {}

    template <class T>
    [[nodiscard]] T* Get(const QString& name) {
        T* control = Find<T>(name);
        if (!control) {
            m_missing << name;
        }
        return control;
    }
    // nullptr when the panel has no such control; nothing is noted.
    template <class T>
    [[nodiscard]] T* Find(const QString& name) const {
        return m_panel ? m_panel->findChild<T*>(name) : nullptr;
    }
    [[nodiscard]] bool Ok() const { return m_panel && m_missing.isEmpty(); }
    [[nodiscard]] const QStringList& Missing() const { return m_missing; }

  private:
    QWidget* m_panel;
    QStringList m_missing;
};

// After a message about a field's text: the field's window is active again and the field has the
// keyboard, its text selected, so the operator can mend it at once.
void GiveFocusBack(QLineEdit* field);

// --- attributes ---
// Visible; a caption whose buddy is the control shows and hides with it.
void SetVisible(QWidget* control, bool visible);
// Explicit visibility flag (true also while the panel itself is not shown).
[[nodiscard]] bool IsVisible(const QWidget* control);
void SetDimmed(QWidget* control, bool dimmed);
[[nodiscard]] bool IsDimmed(const QWidget* control);
// Operable (the operator may change the value) or display-only.
void SetOperable(QWidget* control, bool operable);
[[nodiscard]] bool IsOperable(const QWidget* control);
// Background colour of a control's text, 0xRRGGBB; only a change repaints the control.
void SetTextBackground(QWidget* control, uint32_t rgb);
[[nodiscard]] uint32_t TextBackground(const QWidget* control);

// --- values set by the program (no change signal reaches the windows' handlers) ---
void SetCtrlVal(QCheckBox* control, int value);
void SetCtrlVal(QLineEdit* control, const std::string& value);
void SetCtrlVal(QDoubleSpinBox* control, double value);
void SetCtrlVal(QSpinBox* control, int value);
void SetCtrlVal(QComboBox* control, int index);
void SetCtrlVal(QLabel* control, const std::string& value);
[[nodiscard]] std::string TextOf(const QLineEdit* control);
// Limits what the operator can type into a text field to `bytes` bytes of UTF-8, the measure the
// configuration file and the station's fixed fields use (a "ü" takes two).
void LimitBytes(QLineEdit* control, int bytes);

// --- menus: every item carries its item number ---
[[nodiscard]] int MenuItemNumber(const QAction* action);
void SetMenuDimmed(QAction* action, bool dimmed);
[[nodiscard]] bool IsMenuDimmed(const QAction* action);

// --- modal pop-up panels ---
// Puts a top-level panel into a frame of its own; `onClose` runs when the operator closes the frame
// (title bar or Escape) and decides what is removed.
void RegisterPopup(QWidget* panel, QWidget* owner, std::function<void()> onClose);
// Shows the panel as a modal pop-up on top of those already installed.
void InstallPopup(QWidget* panel);
// 0 removes the pop-up installed last; any other value removes every installed pop-up.
void RemovePopup(int which);
[[nodiscard]] bool IsPopupInstalled(const QWidget* panel);
// The frame around a registered pop-up panel (for pictures and tests).
[[nodiscard]] QWidget* PopupFrameOf(const QWidget* panel);
// Asks the frame of an installed pop-up to close, as the operator would.
void ClosePopup(QWidget* panel);

// --- wait cursor; calls nest ---
void SetWaitCursor(bool on);

}  // namespace vantorel::ui
