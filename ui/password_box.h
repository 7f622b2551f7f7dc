// The masked password box: an ordinary text box of a panel turned into a box that keeps the typed
// text hidden in a record of its own and shows one mask character per hidden character.
//
// It builds on Qt's password echo mode, which already refuses copying and dragging and tells input
// methods and accessibility that the text is secret, and adds what that mode lacks: the line edit
// itself holds only mask characters (so neither text() nor any other view of the widget tree shows
// the password), the caret stays at the end, a click only focuses, Ctrl combinations (paste, select
// all, undo) do nothing, and a character beyond the maximum length beeps and is dropped. Typing over
// a wholly selected text replaces it; Backspace removes the last character or the whole selection.
#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace vantorel::ui {

// Attributes of a password box and the codes of a refusal.
inline constexpr int kPasswordMaxLength = 1000;  // characters, held within 0..255; empties the text
inline constexpr int kPasswordValue = 1001;      // the hidden text
inline constexpr int kPasswordMaskChar = 1002;   // the character shown; 0 gives '*'
inline constexpr int kPasswordInvalidAttribute = -46;
inline constexpr int kPasswordNotABox = -13;
inline constexpr int kPasswordLimit = 255;

// The record of one box. It sits in front of the line edit's own event handling and lives as the
// line edit's child, so it goes when the control goes.
class PasswordBox : public QObject {
    Q_OBJECT
  public:
    explicit PasswordBox(QLineEdit* edit);

    [[nodiscard]] QString Value() const { return m_hidden; }
    void SetValue(const QString& value);
    [[nodiscard]] int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    [[nodiscard]] QChar MaskChar() const { return m_mask; }
    void SetMaskChar(int character);

  signals:
    // A character was refused because the box is full.
    void beeped();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    [[nodiscard]] bool WholeTextSelected() const;
    void KeepCaretAtEnd();
    void Redraw();
    void Type(const QString& characters);
    bool Key(const QKeyEvent& key);

    QLineEdit* m_edit;
    QString m_hidden;
    int m_maxLength = kPasswordLimit;
    QChar m_mask = QLatin1Char('*');
};

// The record of a box, or nullptr when the control is no password box.
[[nodiscard]] PasswordBox* PasswordBoxOf(const QWidget* control);

// Turns the text box `control` (object name) of `panel` into a password box: 0, or kPasswordNotABox
// when the panel holds no such text box.
int PasswordCtrl_ConvertFromString(QWidget* panel, const QString& control);
// 0, kPasswordNotABox, or kPasswordInvalidAttribute for an attribute that takes no value of this
// type (numbers: maximum length and mask character; text: the value).
int PasswordCtrl_SetAttribute(QWidget* panel, const QString& control, int attribute, int value);
int PasswordCtrl_SetAttribute(QWidget* panel, const QString& control, int attribute, const QString& value);
int PasswordCtrl_GetAttribute(QWidget* panel, const QString& control, int attribute, int& value);
int PasswordCtrl_GetAttribute(QWidget* panel, const QString& control, int attribute, QString& value);

}  // namespace vantorel::ui
