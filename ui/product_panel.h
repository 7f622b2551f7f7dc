// The product parameter panel: ten parameters with an enable check box and a text each (1 to 5 fixed
// values, 6 to 10 labels asked for at every Start). A parameter that is not enabled can never be part
// of an automatic file name, so its file-name check box on the output file panel is cleared and dimmed.
#pragma once

#include <QObject>
#include <array>

#include "station/station.h"

class QCheckBox;
class QLineEdit;

namespace vantorel::ui {

class OutputPanel;

struct ProductControls {
    std::array<QCheckBox*, 11> enable{};  // [1..10]
    std::array<QLineEdit*, 11> text{};    // [1..10]
};

class ProductPanel : public QObject {
    Q_OBJECT
  public:
    ProductPanel(station::Station& st, QWidget* panel, OutputPanel& output);

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }

    void ShowFields();
    void EnaProParas();
    [[nodiscard]] const ProductControls& C() const { return m_c; }

  private:
    void TextCommitted(int n);

    station::Station& m_st;
    QWidget* m_panel;
    OutputPanel& m_output;
    ProductControls m_c;
    std::array<bool, 11> m_edited{};
    bool m_ok = false;
};

}  // namespace vantorel::ui
