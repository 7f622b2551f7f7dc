#include "ui/record_panel.h"

#include <QComboBox>
#include <QSpinBox>

#include "ui/toolkit.h"

namespace vantorel::ui {

RecordPanel::RecordPanel(core::Station& st, QWidget* panel) : m_st(st), m_panel(panel) {
    Controls c(panel);
    mode = c.Get<QComboBox>("recMode");
    interval = c.Get<QSpinBox>("recInterval");
    values = c.Get<QSpinBox>("recValues");
    m_ok = c.Ok();
    if (!m_ok) {
        return;
    }
    // 16-bit fields; a counted recording records at least one value.
    interval->setRange(0, 65535);
    values->setRange(1, 65535);
    config::RecordModeConfig& rec = m_st.config.record;
    connect(mode, &QComboBox::activated, this, [this, &rec](int index) {
        rec.mode = static_cast<uint16_t>(index);
        EditSelectDataRec();
    });
    connect(interval, &QSpinBox::valueChanged, this,
            [&rec](int v) { rec.interval = static_cast<uint16_t>(v); });
    connect(values, &QSpinBox::valueChanged, this, [&rec](int v) { rec.values = static_cast<uint16_t>(v); });
}

void RecordPanel::ShowFields() {
    config::RecordModeConfig& rec = m_st.config.record;
    // The ring offers the three modes; any other stored value leaves the ring where it is.
    if (rec.mode <= 2) {
        SetCtrlVal(mode, rec.mode);
    }
    SetCtrlVal(interval, rec.interval);
    SetCtrlVal(values, rec.values);
    // A stored count of 0 would make a counted recording run for 65536 cycles: the field holds 1.
    rec.values = static_cast<uint16_t>(values->value());
}

void RecordPanel::EditSelectDataRec() {
    switch (m_st.config.record.mode) {
        case 0:
            SetVisible(interval, true);
            SetVisible(values, true);
            break;
        case 1:
            SetVisible(interval, true);
            SetVisible(values, false);
            break;
        case 2:
            SetVisible(interval, false);
            SetVisible(values, false);
            break;
        default:
            break;
    }
}

}  // namespace vantorel::ui
