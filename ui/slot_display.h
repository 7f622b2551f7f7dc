// One slot's live display: its display group on the display panel of its page (name, set value,
// tolerance, Reset, value, PP, mean, deviation, out-of-tolerance share, strip chart, link displays,
// status, no-data indicator) and its summary line on the main window (name, value, vector, no-data).
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "station/station.h"
#include "ui/chart_history.h"
#include "ui/number_field.h"
#include "ui/toolkit.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel::ui {

class ControlChartWindow;
class StripChart;
class TileName;

struct SlotWidgets {
    // Display group.
    QLineEdit* name = nullptr;
    QDoubleSpinBox* setValue = nullptr;
    QDoubleSpinBox* tolerance = nullptr;
    QPushButton* reset = nullptr;
    QLineEdit* value = nullptr;
    QLineEdit* pp = nullptr;
    QLineEdit* mean = nullptr;
    QLineEdit* deviation = nullptr;
    QLineEdit* percentOut = nullptr;
    StripChart* chart = nullptr;
    QLineEdit* comPort = nullptr;
    QLineEdit* ipAddress = nullptr;
    QLineEdit* status = nullptr;
    QLabel* noData = nullptr;
    // Capability, below the statistics, shown only while its option is on; both nullptr when the
    // panel file lacks either of them (an older file), and the slot then shows no capability.
    QLineEdit* cp = nullptr;
    QLineEdit* cpk = nullptr;
    // The overall pair beside them, Pp and Ppk, found and shown the same way.
    QLineEdit* ppIndex = nullptr;
    QLineEdit* ppk = nullptr;
    // The out-of-control lamp (control charts on): the rules the newest reading completes. nullptr
    // when the panel file lacks it.
    QLabel* control = nullptr;
    // Summary line on the main window.
    QLabel* mainName = nullptr;
    QLineEdit* mainValue = nullptr;
    QLineEdit* mainVector = nullptr;
    QLabel* mainNoData = nullptr;
};

class SlotDisplay : public QObject {
    Q_OBJECT
  public:
    // Binds the controls of slot `slot` on its display panel and on the main panel; missing
    // controls are noted in the two Controls. The capability fields may be missing.
    SlotDisplay(station::Station& st, int slot, Controls& displayPanel, Controls& mainPanel);

    [[nodiscard]] const SlotWidgets& W() const { return m_w; }
    // The display panel holds the slot's Cp and Cpk fields, its Pp and Ppk fields, its
    // out-of-control lamp.
    [[nodiscard]] bool HasCapability() const { return m_w.cp != nullptr; }
    [[nodiscard]] bool HasPerformance() const { return m_w.ppIndex != nullptr; }
    [[nodiscard]] bool HasControlLamp() const { return m_w.control != nullptr; }
    // The newest readings of the slot's control chart, as the control-chart window draws them.
    [[nodiscard]] const ChartHistory& History() const { return m_history; }
    // The control-chart window of the slot, painted with the displays while it is open.
    void SetChartWindow(ControlChartWindow* window) { m_chartWindow = window; }

    // Takes one reply's values, colours and chart range into the slot's model; nothing is drawn
    // here. Paint() puts the newest model on the widgets.
    void ShowLive(const core::LiveDisplay& live);
    // Brings the widgets in line with the model when it changed since the last call; false when
    // there was nothing to do.
    bool Paint();
    // What the slot shows once painted: the newest reply (the chart pointer is not kept).
    [[nodiscard]] const core::LiveDisplay& Model() const { return m_model; }
    [[nodiscard]] bool PaintPending() const { return m_dirty; }
    void ShowChartCleared(const std::array<double, core::kChartHistory>& chart);
    void ShowStatus(const std::string& text);
    void ShowNoData(bool visible);
    // The copies the configuration keeps on the display: name, set value, tolerance, link.
    void ShowName();
    void ShowSetValue();
    void ShowTolerance();
    void ShowLink(uint16_t comPort, const std::string& ipAddress);

  signals:
    void resetClicked(int slot);
    // The set value or tolerance field took a new value (Return, an arrow, a load): the slot's
    // band as the two fields now hold it.
    void bandEdited(int slot, double setValue, double tolerance);

  private:
    void FindCapabilityFields(const Controls& panel);
    void ShowCapability(const core::LiveDisplay& live);
    void ShowControlLamp(const core::LiveDisplay& live);

    station::Station& m_st;
    int m_slot;
    SlotWidgets m_w;
    core::LiveDisplay m_model;
    // The chart history the model refers to; the core keeps it for as long as the station runs.
    const std::array<double, core::kChartHistory>* m_chart = nullptr;
    bool m_dirty = false;
    TileName* m_tileName = nullptr;           // owned by the tile's name label
    std::vector<QLineEdit*> m_opaqueNumbers;  // number fields painted opaque
    // What the main window and the chart's axis show: the latest reply's, untouched by a Reset.
    double m_mainValue = 0.0;
    uint16_t m_mainVector = 0;
    double m_yMin = -2.0;
    double m_yMax = 2.0;
    ChartHistory m_history;
    ControlChartWindow* m_chartWindow = nullptr;  // owned by the main window
};

}  // namespace vantorel::ui
