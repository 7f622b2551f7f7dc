// The number fields of the panels. An operator types the decimal point the way the keyboard at
// hand makes it: '.' or ',' is taken as the decimal point in every locale, and no field takes a
// group separator, so "2,5" is never read as 25 nor "2.5" as 25 under a decimal-comma locale. The
// fields show the locale's decimal point, as the displays do (DisplayNumber).
#pragma once

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

namespace vantorel::ui {

class DecimalField : public QDoubleSpinBox {
  public:
    explicit DecimalField(QWidget* parent = nullptr) : QDoubleSpinBox(parent) {}
    QValidator::State validate(QString& text, int& pos) const override;
};

class WholeNumberField : public QSpinBox {
  public:
    explicit WholeNumberField(QWidget* parent = nullptr) : QSpinBox(parent) {}
    QValidator::State validate(QString& text, int& pos) const override;
};

// Puts `text` on a number display: whole when the display holds it, else cut short with "…" and
// whole in its tool tip, so that a display too narrow for its number never shows a part of it that
// reads as another number (".30" for 50.30). It follows the display's size.
void ShowNumber(QLineEdit* display, const QString& text);

// Makes a number display at least wide enough to show `widest` whole in its font.
void HoldWhole(QLineEdit* display, const QString& widest);

// A number as the displays show it: `decimals` places, the locale's decimal point, no grouping.
[[nodiscard]] QString DisplayNumber(double value, int decimals = 2);

}  // namespace vantorel::ui
