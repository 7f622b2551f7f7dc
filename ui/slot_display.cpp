#include "ui/slot_display.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "recording/capability.h"
#include "ui/accessibility.h"
#include "ui/control_chart_window.h"
#include "ui/strip_chart.h"
#include "ui/style.h"

namespace vantorel::ui {

// The sensor's name on its summary tile, cut short with "…" where the tile is too narrow for it
// (whole in its tool tip): a long name would otherwise widen its tile, and with it the window,
// and leave the other tiles too narrow for their numbers.
class TileName : public QObject {
  public:
    explicit TileName(QLabel* label) : QObject(label), m_label(label) {
        setObjectName(QStringLiteral("tileName"));
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(policy);
        label->installEventFilter(this);
    }
    void Show(const QString& name) {
        m_name = name;
        Apply();
    }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange) {
            Apply();
        }
        return false;
    }

  private:
    void Apply() {
        const QString shown =
            m_label->fontMetrics().elidedText(m_name, Qt::ElideRight, m_label->contentsRect().width());
        m_label->setToolTip(shown == m_name ? QString() : m_name);
        if (m_label->text() != shown) {
            m_label->setText(shown);
        }
    }

    QLabel* m_label;
    QString m_name;
};

SlotDisplay::SlotDisplay(station::Station& st, int slot, Controls& panel, Controls& main)
    : m_st(st), m_slot(slot) {
    const QString p = QStringLiteral("slot%1").arg(slot);
    m_w.name = panel.Get<QLineEdit>(p + "Name");
    m_w.setValue = panel.Get<QDoubleSpinBox>(p + "SetValue");
    m_w.tolerance = panel.Get<QDoubleSpinBox>(p + "Tolerance");
    m_w.reset = panel.Get<QPushButton>(p + "Reset");
    m_w.value = panel.Get<QLineEdit>(p + "Value");
    m_w.pp = panel.Get<QLineEdit>(p + "PP");
    m_w.mean = panel.Get<QLineEdit>(p + "Mean");
    m_w.deviation = panel.Get<QLineEdit>(p + "Deviation");
    m_w.percentOut = panel.Get<QLineEdit>(p + "PercentOut");
    m_w.chart = panel.Get<StripChart>(p + "Chart");
    m_w.comPort = panel.Get<QLineEdit>(p + "ComPort");
    m_w.ipAddress = panel.Get<QLineEdit>(p + "IpAddress");
    m_w.status = panel.Get<QLineEdit>(p + "Status");
    m_w.noData = panel.Get<QLabel>(p + "NoData");
    const QString m = QStringLiteral("main%1").arg(slot);
    m_w.mainName = main.Get<QLabel>(m + "Name");
    m_w.mainValue = main.Get<QLineEdit>(m + "Value");
    m_w.mainVector = main.Get<QLineEdit>(m + "Vector");
    m_w.mainNoData = main.Get<QLabel>(m + "NoData");
    if (!panel.Ok() || !main.Ok()) {
        return;
    }

    // The range and decimals the configuration keeps, so the run judges against what is shown.
    m_w.setValue->setDecimals(config::kValueDecimals);
    m_w.setValue->setRange(config::kSetValueMin, config::kSetValueMax);
    m_w.tolerance->setDecimals(config::kValueDecimals);
    m_w.tolerance->setRange(config::kToleranceMin, config::kToleranceMax);

    // The run reads the operator's set value and tolerance at every reply; the window hands a
    // committed value to the run's outputs, which also record a change made during a run.
    connect(m_w.setValue, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { emit bandEdited(m_slot, v, m_st.s().slot[m_slot].displayTolerance); });
    connect(m_w.tolerance, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { emit bandEdited(m_slot, m_st.s().slot[m_slot].displaySetValue, v); });
    connect(m_w.reset, &QPushButton::clicked, this, [this] { emit resetClicked(m_slot); });

    for (QLineEdit* number : {m_w.value, m_w.pp, m_w.mean, m_w.deviation, m_w.percentOut, m_w.mainValue}) {
        ShowNumber(number, DisplayNumber(0.0));
    }
    m_w.mainVector->setText(QStringLiteral("0"));
    // A reading's figures have at most four digits before the point (a reply's words are tenths of
    // 0 to 65535): the displays hold them whole at the window's smallest size.
    for (QLineEdit* number : {m_w.value, m_w.pp, m_w.mean, m_w.deviation, m_w.percentOut, m_w.mainValue}) {
        HoldWhole(number, DisplayNumber(6553.5));
    }
    HoldWhole(m_w.mainVector, QStringLiteral("65535"));
    for (QLineEdit* number : {m_w.pp, m_w.mean, m_w.deviation, m_w.percentOut, m_w.mainVector}) {
        if (HasOpaqueStyle(number)) {
            m_opaqueNumbers.push_back(number);
        }
    }
    m_w.noData->hide();
    m_w.mainNoData->hide();
    m_tileName = new TileName(m_w.mainName);
    m_tileName->Show(m_w.mainName->text());
    FindCapabilityFields(panel);
    NameSlotGroup(m_w, m_slot, QString());
}

void SlotDisplay::FindCapabilityFields(const Controls& panel) {
    const QString p = QStringLiteral("slot%1").arg(m_slot);
    // Each pair is hidden until a reply with the option on; a file holding only one of a pair shows
    // neither of them.
    const auto pair = [&](const char* first, const char* second, QLineEdit*& a, QLineEdit*& b) {
        auto* x = panel.Find<QLineEdit>(p + QLatin1String(first));
        auto* y = panel.Find<QLineEdit>(p + QLatin1String(second));
        for (QLineEdit* field : {x, y}) {
            if (field) {
                SetVisible(field, false);
            }
        }
        if (x && y) {
            a = x;
            b = y;
        }
    };
    pair("Cp", "Cpk", m_w.cp, m_w.cpk);
    pair("Pp", "Ppk", m_w.ppIndex, m_w.ppk);
    m_w.control = panel.Find<QLabel>(p + QStringLiteral("Control"));
    if (m_w.control) {
        m_w.control->hide();
    }
}

void SlotDisplay::ShowCapability(const core::LiveDisplay& live) {
    QLineEdit* const fields[] = {m_w.cp, m_w.cpk, m_w.ppIndex, m_w.ppk};
    const double values[] = {live.cp, live.cpk, live.ppIndex, live.ppk};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = fields[i];
        if (!field) {
            continue;
        }
        if (IsVisible(field) != live.capabilityOn) {
            SetVisible(field, live.capabilityOn);
        }
        if (!live.capabilityOn) {
            continue;
        }
        // Blank, on the field's own background, until the values have a spread.
        ShowNumber(field, live.capabilityValid ? DisplayNumber(values[i]) : QString());
        SetTextBackground(field, live.capabilityValid ? recording::CapabilityColour(values[i]) : 0xFFFFFF);
    }
}

void SlotDisplay::ShowControlLamp(const core::LiveDisplay& live) {
    if (!m_w.control) {
        return;
    }
    // Lit while the newest reading completes a run rule: the episode ends with the first reading
    // that completes none. The tolerance colours of the value stay as they are.
    const bool lit = live.chartOn && !live.reset && live.rules != 0;
    if (lit) {
        const QString rules = RuleNames(live.westernElectric, live.rules);
        const QString text = QStringLiteral("⚠ ") + rules;
        if (m_w.control->text() != text) {
            m_w.control->setText(text);
            m_w.control->setToolTip(RuleTip(live.westernElectric, live.rules));
        }
    }
    if (m_w.control->isVisibleTo(m_w.control->parentWidget()) != lit) {
        m_w.control->setVisible(lit);
    }
}

void SlotDisplay::ShowLive(const core::LiveDisplay& live) {
    m_model = live;
    m_model.chart = nullptr;
    // A Reset clears the slot's own displays; the main window's reading and the chart's axis keep
    // the sensor's latest reply.
    if (!live.reset) {
        m_mainValue = live.value;
        m_mainVector = live.vector;
        m_yMin = live.yMin;
        m_yMax = live.yMax;
    }
    if (live.chart) {
        m_chart = live.chart;
    }
    m_history.Add(live);
    m_dirty = true;
}

namespace {

// Setting an unchanged text still lays it out again and repaints the field: ShowNumber sets only
// a changed one.
void SetNumber(QLineEdit* field, const QString& text) {
    ShowNumber(field, text);
}

}  // namespace

bool SlotDisplay::Paint() {
    if (!m_dirty) {
        return false;
    }
    m_dirty = false;
    // Number fields that the station's style gives a background of their own cover all of their
    // area: a new number repaints the field alone, not the slot's frame beneath it. Styling a
    // field clears the flag, so it is checked here rather than set once.
    for (QLineEdit* number : m_opaqueNumbers) {
        if (!number->testAttribute(Qt::WA_OpaquePaintEvent)) {
            number->setAttribute(Qt::WA_OpaquePaintEvent);
        }
    }
    const core::LiveDisplay& live = m_model;
    const QString value = DisplayNumber(live.value);
    SetNumber(m_w.value, value);
    SetNumber(m_w.pp, DisplayNumber(live.pp));
    SetNumber(m_w.mean, DisplayNumber(live.mean));
    SetNumber(m_w.deviation, DisplayNumber(live.deviation));
    SetNumber(m_w.percentOut, DisplayNumber(live.percentOut));
    SetNumber(m_w.mainValue, DisplayNumber(m_mainValue));
    SetNumber(m_w.mainVector, QString::number(m_mainVector));
    SetTextBackground(m_w.value, live.valueColour);
    SetTextBackground(m_w.mainValue, live.valueColour);
    SetTextBackground(m_w.mean, live.meanColour);
    m_w.chart->SetPlotAreaColour(live.plotColour);
    m_w.chart->SetYRange(m_yMin, m_yMax);
    if (m_chart) {
        m_w.chart->SetHistory(*m_chart);
        m_chart = nullptr;
    }
    ShowCapability(live);
    ShowControlLamp(live);
    // The chart is drawn in the same pass as the numbers, not one chart tick later.
    m_w.chart->Flush();
    if (m_chartWindow) {
        m_chartWindow->Paint();
    }
    return true;
}

void SlotDisplay::ShowChartCleared(const std::array<double, core::kChartHistory>& chart) {
    m_w.chart->SetHistory(chart);
    m_history.Clear();
    if (m_chartWindow) {
        m_chartWindow->Paint();
    }
}

void SlotDisplay::ShowStatus(const std::string& text) {
    SetCtrlVal(m_w.status, text);
}

void SlotDisplay::ShowNoData(bool visible) {
    m_w.noData->setVisible(visible);
    m_w.mainNoData->setVisible(visible);
}

void SlotDisplay::ShowName() {
    const std::string& name = m_st.s().slot[m_slot].displayName;
    SetCtrlVal(m_w.name, name);
    if (m_tileName) {
        m_tileName->Show(QString::fromStdString(name));
    }
    NameSlotGroup(m_w, m_slot, QString::fromStdString(name));
}

void SlotDisplay::ShowSetValue() {
    SetCtrlVal(m_w.setValue, m_st.s().slot[m_slot].displaySetValue);
}

void SlotDisplay::ShowTolerance() {
    SetCtrlVal(m_w.tolerance, m_st.s().slot[m_slot].displayTolerance);
}

void SlotDisplay::ShowLink(uint16_t comPort, const std::string& ipAddress) {
    SetCtrlVal(m_w.comPort, "COM " + std::to_string(comPort));
    SetCtrlVal(m_w.ipAddress, ipAddress);
}

}  // namespace vantorel::ui
