/*
 * Turns a QLineEdit into a password box: an event filter takes over keys, mouse and input-method
 * events. The real characters are kept in m_hidden, while the edit only ever holds one mask
 * character for each of them. Editing is limited to appending at the end, Backspace from the end,
 * and replacing or deleting a whole selection. The PasswordCtrl_ functions find a box by the
 * edit's object name and return 0 or a kPassword error code.
 */
#include "ui/password_box.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace vantorel::ui {

namespace {

bool IsCharacter(QChar c) {
    return c.isPrint();
}

// Keys that would move the caret, select by keyboard or edit in the middle of the text.
bool IsCaretKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Insert:
        case Qt::Key_Clear:
            return true;
        default:
            return false;
    }
}

QLineEdit* FindBox(QWidget* panel, const QString& control) {
    return panel ? panel->findChild<QLineEdit*>(control) : nullptr;
}

}  // namespace

PasswordBox::PasswordBox(QLineEdit* edit) : QObject(edit), m_edit(edit) {
    setObjectName(QStringLiteral("passwordBox"));
    // Both negative lengths and a line edit's large default maximum are clamped into
    // 0..kPasswordLimit.
    m_maxLength = std::clamp(edit->maxLength(), 0, kPasswordLimit);
    edit->setEchoMode(QLineEdit::Password);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAcceptDrops(false);
    edit->setMaxLength(m_maxLength);
    edit->installEventFilter(this);
    SetMaskChar('*');
}

void PasswordBox::SetValue(const QString& value) {
    m_hidden = value.left(m_maxLength);
    Redraw();
}

void PasswordBox::SetMaxLength(int length) {
    // Changing the limit also clears the value.
    m_maxLength = std::clamp(length, 0, kPasswordLimit);
    m_hidden.clear();
    m_edit->setMaxLength(m_maxLength);
    Redraw();
}

void PasswordBox::SetMaskChar(int character) {
    // Codes outside 1..0xFFFF fall back to '*'.
    m_mask = character > 0 && character <= 0xFFFF ? QChar(character) : QLatin1Char('*');
    // Password echo mode draws its own character instead of the text; it is made the mask.
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(m_mask.unicode()));
    Redraw();
}

bool PasswordBox::WholeTextSelected() const {
    // An empty box never counts as selected, so Backspace and Delete on it change nothing beyond a
    // redraw.
    return !m_edit->text().isEmpty() && m_edit->selectedText().size() == m_edit->text().size();
}

void PasswordBox::KeepCaretAtEnd() {
    // A whole selection is kept so that typing or deleting can replace it.
    if (WholeTextSelected()) {
        return;
    }
    const int end = static_cast<int>(m_edit->text().size());
    if (m_edit->hasSelectedText() || m_edit->cursorPosition() != end) {
        m_edit->setCursorPosition(end);
    }
}

// The line edit holds one mask character per hidden character and nothing else.
void PasswordBox::Redraw() {
    // setText also drops any selection, so after a replacement the characters that follow are
    // appended.
    m_edit->setText(QString(m_hidden.size(), m_mask));
    m_edit->setCursorPosition(static_cast<int>(m_hidden.size()));
}

void PasswordBox::Type(const QString& characters) {
    for (const QChar c : characters) {
        if (!IsCharacter(c)) {
            continue;
        }
        const bool replace = WholeTextSelected();
        // For example, with a limit of 4 and "abcd" held, typing "e" beeps, emits beeped and is
        // dropped; each further character beeps again.
        if (!replace && m_hidden.size() >= m_maxLength) {
            QApplication::beep();
            emit beeped();
            continue;
        }
        if (replace) {
            m_hidden.clear();
        }
        m_hidden += c;
        Redraw();
    }
}

bool PasswordBox::Key(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    const QString text = key.text();
    const bool character = !text.isEmpty() && std::all_of(text.begin(), text.end(), IsCharacter);
    // Copy, paste, cut, select all, undo: nothing. AltGr reaches Qt as Ctrl+Alt on some systems
    // and still types a character.
    if ((modifiers & Qt::ControlModifier) && !((modifiers & Qt::AltModifier) && character)) {
        return true;
    }
    switch (key.key()) {
        case Qt::Key_Backspace:
            if (WholeTextSelected()) {
                m_hidden.clear();
            } else {
                // chop(1) on an empty value does nothing.
                m_hidden.chop(1);
            }
            Redraw();
            return true;
        case Qt::Key_Delete:
            // Only a whole selection can be deleted: there is nothing after the caret.
            if (WholeTextSelected()) {
                m_hidden.clear();
                Redraw();
            }
            return true;
        default:
            break;
    }
    // Swallowed, so the caret never leaves the end.
    if (IsCaretKey(key.key())) {
        return true;
    }
    if (character) {
        Type(text);
        return true;
    }
    // Enter (which commits the entry), Tab, Escape and the function keys go on.
    return false;
}

bool PasswordBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            // Moves the caret to the end first, so even a key that is passed on acts at the end.
            KeepCaretAtEnd();
            return Key(*static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A click focuses the box and nothing else: the caret cannot be placed in the text,
            // and no button selects or pastes.
            if (m_edit->isEnabled()) {
                m_edit->activateWindow();
                m_edit->setFocus(Qt::MouseFocusReason);
            }
            KeepCaretAtEnd();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::InputMethod: {
            // Composed characters arrive here instead of as key presses.
            const auto* input = static_cast<QInputMethodEvent*>(event);
            KeepCaretAtEnd();
            Type(input->commitString());
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::KeyRelease:
            // Not swallowed, so the line edit still handles focus and key release itself.
            KeepCaretAtEnd();
            return false;
        default:
            return false;
    }
}

PasswordBox* PasswordBoxOf(const QWidget* control) {
    // Only a direct child with that object name counts, which is the one the constructor names.
    return control
               ? control->findChild<PasswordBox*>(QStringLiteral("passwordBox"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

int PasswordCtrl_ConvertFromString(QWidget* panel, const QString& control) {
    QLineEdit* edit = FindBox(panel, control);
    if (!edit) {
        return kPasswordNotABox;
    }
    // A second call finds the existing box and creates no duplicate; the new box is parented to
    // the edit, which owns it.
    if (!PasswordBoxOf(edit)) {
        new PasswordBox(edit);
    }
    return 0;
}

int PasswordCtrl_SetAttribute(QWidget* panel, const QString& control, int attribute, int value) {
    PasswordBox* box = PasswordBoxOf(FindBox(panel, control));
    if (!box) {
        return kPasswordNotABox;
    }
    // Integer attributes are the maximum length and the mask character; any other code is
    // rejected.
    switch (attribute) {
        case kPasswordMaxLength:
            box->SetMaxLength(value);
            return 0;
        case kPasswordMaskChar:
            box->SetMaskChar(value);
            return 0;
        default:
            return kPasswordInvalidAttribute;
    }
}

int PasswordCtrl_SetAttribute(QWidget* panel, const QString& control, int attribute, const QString& value) {
    PasswordBox* box = PasswordBoxOf(FindBox(panel, control));
    if (!box) {
        return kPasswordNotABox;
    }
    if (attribute != kPasswordValue) {
        return kPasswordInvalidAttribute;
    }
    box->SetValue(value);
    return 0;
}

int PasswordCtrl_GetAttribute(QWidget* panel, const QString& control, int attribute, int& value) {
    const PasswordBox* box = PasswordBoxOf(FindBox(panel, control));
    if (!box) {
        return kPasswordNotABox;
    }
    switch (attribute) {
        case kPasswordMaxLength:
            value = box->MaxLength();
            return 0;
        case kPasswordMaskChar:
            // Returns the mask's UTF-16 code, the same form SetMaskChar accepts.
            value = box->MaskChar().unicode();
            return 0;
        default:
            return kPasswordInvalidAttribute;
    }
}

int PasswordCtrl_GetAttribute(QWidget* panel, const QString& control, int attribute, QString& value) {
    const PasswordBox* box = PasswordBoxOf(FindBox(panel, control));
    if (!box) {
        return kPasswordNotABox;
    }
    if (attribute != kPasswordValue) {
        return kPasswordInvalidAttribute;
    }
    value = box->Value();
    return 0;
}

}  // namespace vantorel::ui
