// Input the way an operator's keyboard and mouse deliver it: keys go to the widget that has the
// keyboard focus (for an editable combo box that is the combo box itself, not its inner field),
// with the shortcut check first; clicks go to the widget under the pointer.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "core/event_wait.h"

namespace vantorel::testing {

// Presses and releases `key` on the focus widget. Returns false when no widget has the focus.
inline bool PressKey(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        return false;
    }
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(target, &shortcut);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    return true;
}

// Types `text` key by key into the focus widget.
inline bool TypeKeys(const QString& text) {
    for (QChar ch : text) {
        if (!PressKey(0, QString(ch))) {
            return false;
        }
    }
    return true;
}

// Gives `widget` the keyboard focus as a click into it would, and makes its window the active one.
inline void FocusByClick(QWidget* widget) {
    // The window system activates a window in an event of its own: wait for it.
    widget->activateWindow();
    const auto active = [widget] { return QApplication::activeWindow() == widget->window(); };
    if (!core::WaitUntil(core::Timer() + 1.0, active)) {
        // A click into a window makes it the active one, whatever the window system did before.
        QApplication::setActiveWindow(widget->window());
    }
    widget->setFocus(Qt::MouseFocusReason);
}

// Replaces the text of a value field that commits on Return: a click into it, Ctrl+A, the text
// key by key, then Return, all to the focus widget. Returns false when the field did not take the
// focus (hidden, or dimmed).
inline bool TypeValue(QWidget* field, const QString& text) {
    FocusByClick(field);
    if (!field->hasFocus()) {
        return false;
    }
    return PressKey(Qt::Key_A, QString(), Qt::ControlModifier) && TypeKeys(text) && PressKey(Qt::Key_Return);
}

// A left click at `pos` (default: the middle) of `widget`.
inline void Click(QWidget* widget, QPoint pos = {}) {
    if (pos.isNull()) {
        pos = widget->rect().center();
    }
    const QPointF global = widget->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Opens a combo box's list and clicks entry `index` in it, as a pick with the mouse.
inline void PickFromList(QComboBox* combo, int index) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    Click(view->viewport(), view->visualRect(combo->model()->index(index, 0)).center());
}

}  // namespace vantorel::testing
