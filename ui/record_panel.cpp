#include "ui/record_panel.h"

#include <QComboBox>
#include <QSpinBox>

#include "ui/toolkit.h"

namespace vantorel::ui {

RecordPanel::RecordPanel(station::Station& st, QWidget* panel) : m_st(st), m_panel(panel) {
    Controls c(panel);
    m_c.mode = c.Get<QComboBox>("recMode");
    m_c.interval = c.Get<QSpinBox>("recInterval");
    m_c.values = c.Get<QSpinBox>("recValues");
    m_ok = c.Ok();
    if (!m_ok) {
        return;
    }
    // 16-bit fields; a counted recording records at least one value.
    m_c.interval->setRange(0, 65535);
    m_c.values->setRange(1, 65535);
    config::RecordModeConfig& rec = m_st.config.record;
    connect(m_c.mode, &QComboBox::activated, this, [this, &rec](int index) {
        rec.mode = core::RecordModeFromStored(static_cast<uint16_t>(index));
        EditSelectDataRec();
    });
    connect(m_c.interval, &QSpinBox::valueChanged, this,
            [&rec](int v) { rec.interval = static_cast<uint16_t>(v); });
    connect(m_c.values, &QSpinBox::valueChanged, this,
            [&rec](int v) { rec.values = static_cast<uint16_t>(v); });
}

void RecordPanel::ShowFields() {
    config::RecordModeConfig& rec = m_st.config.record;
    // The ring offers the three modes; any other stored value leaves the ring where it is.
    if (core::IsKnown(rec.mode)) {
        SetCtrlVal(m_c.mode, core::Stored(rec.mode));
    }
    SetCtrlVal(m_c.interval, rec.interval);
    SetCtrlVal(m_c.values, rec.values);
    // A stored count of 0 would make a counted recording run for 65536 cycles: the field holds 1.
    rec.values = static_cast<uint16_t>(m_c.values->value());
}

void RecordPanel::EditSelectDataRec() {
    switch (m_st.config.record.mode) {
        case core::RecordMode::Counted:
            SetVisible(m_c.interval, true);
            SetVisible(m_c.values, true);
            break;
        case core::RecordMode::Continuous:
            SetVisible(m_c.interval, true);
            SetVisible(m_c.values, false);
            break;
        case core::RecordMode::Triggered:
            SetVisible(m_c.interval, false);
            SetVisible(m_c.values, false);
            break;
    }
}

}  // namespace vantorel::ui
