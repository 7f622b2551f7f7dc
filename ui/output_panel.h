// The output file panel: whether data are saved, the directory and extension, manual or automatic
// file names (a pair of which exactly one is set), the product parameters that make up an automatic
// name and the data columns written.
#pragma once

#include <QObject>
#include <array>

#include "core/station.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel::ui {

class OutputPanel : public QObject {
    Q_OBJECT
  public:
    OutputPanel(core::Station& st, QWidget* panel);

    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] QWidget* Panel() const { return m_panel; }

    void ShowFields();
    void EnaSaveData();
    void EnaOutPathAuto();
    void EnaOutPathMan();
    // The file-name check box of product parameter n (1..10).
    [[nodiscard]] QCheckBox* ParamInName(int n) const { return m_paramInName[n]; }

    QCheckBox* saveData = nullptr;
    QPushButton* dirButton = nullptr;  // the first control without a setting
    QLineEdit* directory = nullptr;
    QLineEdit* extension = nullptr;
    QCheckBox* manual = nullptr;
    QCheckBox* automatic = nullptr;
    QLabel* columnsCaption = nullptr;         // the second control without a setting
    std::array<QCheckBox*, 10> saveColumn{};  // [1..9]

  private:
    void SelectDirectory();
    void ShowParamInName(bool visible);

    core::Station& m_st;
    QWidget* m_panel;
    std::array<QCheckBox*, 11> m_paramInName{};  // [1..10]
    bool m_ok = false;
};

}  // namespace vantorel::ui
