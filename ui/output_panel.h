// The output file panel: whether data are saved, the directory and extension, manual or automatic
// file names (a pair of which exactly one is set), the product parameters that make up an automatic
// name and the data columns written.
#pragma once

#include <QObject>
#include <array>

#include "station/station.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel::ui {

struct OutputControls {
    QCheckBox* saveData = nullptr;
    QPushButton* dirButton = nullptr;  // the first control without a setting
    QLineEdit* directory = nullptr;
    QLineEdit* extension = nullptr;
    QCheckBox* manual = nullptr;
    QCheckBox* automatic = nullptr;
    QLabel* columnsCaption = nullptr;          // the second control without a setting
    std::array<QCheckBox*, 10> saveColumn{};   // [1..9]: DATA1..DATA9
    std::array<QCheckBox*, 11> paramInName{};  // [1..10]: product parameter n in the file name
};

class OutputPanel : public QObject {
    Q_OBJECT
  public:
    OutputPanel(station::Station& st, QWidget* panel);

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }

    void ShowFields();
    void EnaSaveData();
    void EnaOutPathAuto();
    void EnaOutPathMan();
    [[nodiscard]] const OutputControls& C() const { return m_c; }

  private:
    void SelectDirectory();
    void ShowParamInName(bool visible);

    station::Station& m_st;
    QWidget* m_panel;
    OutputControls m_c;
    bool m_ok = false;
};

}  // namespace vantorel::ui
