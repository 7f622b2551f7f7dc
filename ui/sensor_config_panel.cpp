/*
 * Keeps one row of controls per slot (1 to kSlotCount; index 0 is unused) in step with the
 * station's working configuration and with each slot's displays. The constructor finds the rows by
 * object name and connects them only if every control was found. Each edit writes straight into
 * m_st.config.sensor[n]. The edit then calls an update method that walks every slot: it passes the
 * configuration to the station state through the matching config:: function, then has each
 * SlotDisplay show the result or changes which widgets are visible, dimmed or operable. ShowFields
 * does the reverse after a load.
 */
#include "ui/sensor_config_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "config/display_copy.h"
#include "ui/popups.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::ui {

SensorConfigPanel::SensorConfigPanel(station::Station& st, QWidget* panel, const Displays& displays)
    : m_st(st), m_panel(panel), m_displays(displays) {
    Controls c(panel);
    // All rows are bound before c.Ok() is read, so a single check covers every control of every
    // slot.
    for (int n = 1; n <= core::kSlotCount; ++n) {
        Bind(n, c);
    }
    m_ok = c.Ok();
    // If any control is missing, no signal is connected and Ok() stays false.
    if (!m_ok) {
        return;
    }
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const SensorConfigRow& r = m_rows[n];
        config::SensorConfig& cfg = m_st.config.sensor[n];
        // The slot's configuration entry is captured by reference, so each handler writes straight
        // into the working configuration before it updates the widgets.
        connect(r.enable, &QCheckBox::clicked, this, [this, n, &cfg](bool on) {
            cfg.enable = on ? 1 : 0;
            EnableSensor(n);
        });
        // textEdited fires only on the operator's typing, not on a text set by the program. The
        // flag therefore tells NameCommitted whether the operator actually changed the name.
        connect(r.name, &QLineEdit::textEdited, this, [this, n, &cfg](const QString& text) {
            cfg.name = text.toStdString();
            m_nameEdited[n] = true;
        });
        connect(r.name, &QLineEdit::editingFinished, this, [this, n] { NameCommitted(n); });
        connect(r.fixSetValue, &QCheckBox::clicked, this, [this, &cfg](bool on) {
            cfg.fixedSetValue = on ? 1 : 0;
            FixSetvalueSensors();
        });
        connect(r.fixTolerance, &QCheckBox::clicked, this, [this, &cfg](bool on) {
            cfg.fixedTolerance = on ? 1 : 0;
            FixTolSensors();
        });
        connect(r.resetEnable, &QCheckBox::clicked, this, [this, &cfg](bool on) {
            cfg.resetEnable = on ? 1 : 0;
            EnaResetSensors();
        });
        connect(r.setValue, &QDoubleSpinBox::valueChanged, this, [this, &cfg](double v) {
            cfg.setValue = v;
            SetvalueSensors();
        });
        connect(r.tolerance, &QDoubleSpinBox::valueChanged, this, [this, &cfg](double v) {
            cfg.tolerance = v;
            TolSensors();
        });
        connect(r.select, &QPushButton::clicked, this, [this, n] { emit selectConnection(n); });
        // The link settings are shown here but set by a load or by the connection test's Accept.
        for (QWidget* link :
             std::initializer_list<QWidget*>{r.protocol, r.comPort, r.baudrate, r.ipAddress, r.tcpPort}) {
            // These fields only mirror the configuration here: they are made inoperable, and the
            // tool tip points to the Connection… button.
            SetOperable(link, false);
            link->setToolTip(tr("Set through the Connection… button"));
        }
    }
}

void SensorConfigPanel::Bind(int n, Controls& c) {
    // Object names follow this prefix: for slot 3, the fields are found as "cfgSlot3Enable",
    // "cfgSlot3SetValue" and so on.
    const QString p = QStringLiteral("cfgSlot%1").arg(n);
    SensorConfigRow& r = m_rows[n];
    r.enable = c.Get<QCheckBox>(p + "Enable");
    r.name = c.Get<QLineEdit>(p + "Name");
    r.fixSetValue = c.Get<QCheckBox>(p + "FixSetValue");
    r.fixTolerance = c.Get<QCheckBox>(p + "FixTolerance");
    r.resetEnable = c.Get<QCheckBox>(p + "ResetEnable");
    r.setValue = c.Get<QDoubleSpinBox>(p + "SetValue");
    r.tolerance = c.Get<QDoubleSpinBox>(p + "Tolerance");
    r.protocol = c.Get<QComboBox>(p + "Protocol");
    r.comPort = c.Get<QSpinBox>(p + "ComPort");
    r.baudrate = c.Get<QComboBox>(p + "Baudrate");
    r.ipAddress = c.Get<QLineEdit>(p + "IpAddress");
    r.tcpPort = c.Get<QLineEdit>(p + "TcpPort");
    r.select = c.Get<QPushButton>(p + "Select");
    // The range and decimals the configuration keeps (a run judges against what these show).
    if (r.setValue) {
        r.setValue->setDecimals(config::kValueDecimals);
        r.setValue->setRange(config::kSetValueMin, config::kSetValueMax);
    }
    if (r.tolerance) {
        r.tolerance->setDecimals(config::kValueDecimals);
        r.tolerance->setRange(config::kToleranceMin, config::kToleranceMax);
    }
    if (r.name) {
        LimitBytes(r.name, static_cast<int>(config::kNameLimit));
    }
    if (r.ipAddress) {
        LimitBytes(r.ipAddress, static_cast<int>(config::kIpLimit));
    }
    if (r.tcpPort) {
        LimitBytes(r.tcpPort, static_cast<int>(config::kPortLimit));
    }
}

void SensorConfigPanel::ShowFields() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const SensorConfigRow& r = m_rows[n];
        const config::SensorConfig& cfg = m_st.config.sensor[n];
        SetCtrlVal(r.enable, cfg.enable);
        SetCtrlVal(r.name, cfg.name);
        SetCtrlVal(r.fixSetValue, cfg.fixedSetValue);
        SetCtrlVal(r.fixTolerance, cfg.fixedTolerance);
        SetCtrlVal(r.resetEnable, cfg.resetEnable);
        SetCtrlVal(r.setValue, cfg.setValue);
        SetCtrlVal(r.tolerance, cfg.tolerance);
        ShowLinkFields(n);
        // Clears the typing flag, so that leaving a name field that was only loaded does not
        // commit it again.
        m_nameEdited[n] = false;
    }
}

void SensorConfigPanel::ShowLinkFields(int n) {
    const SensorConfigRow& r = m_rows[n];
    const config::SensorConfig& cfg = m_st.config.sensor[n];
    // The ring shows RS-232 or TCP/IP; any other value selects no link, and the ring shows none.
    SetCtrlVal(r.protocol, core::IsKnown(cfg.protocol) ? core::Stored(cfg.protocol) : -1);
    SetCtrlVal(r.comPort, cfg.comPort);
    // Only baud rate indices 0 to 4 are shown as they are. For example, a stored 7 shows item 1,
    // while the configuration itself is left unchanged.
    SetCtrlVal(r.baudrate, cfg.baudRate <= 4 ? cfg.baudRate : 1);
    SetCtrlVal(r.ipAddress, cfg.ipAddress);
    SetCtrlVal(r.tcpPort, cfg.portNumber);
}

void SensorConfigPanel::NameCommitted(int n) {
    // editingFinished also fires when the field merely loses focus. Without typing since the last
    // commit or load, nothing happens.
    if (!m_nameEdited[n]) {
        return;
    }
    m_nameEdited[n] = false;
    // The refused name is already in the configuration from textEdited. InsNameSensors is skipped,
    // so the displays keep the name they showed before.
    if (config::HasForbiddenSign(m_st.config.sensor[n].name)) {
        MessagePopup("ATTENTION!", kForbiddenSignsMessage);
        // The operator mends the refused name next: the keyboard goes back to it.
        GiveFocusBack(m_rows[n].name);
        return;
    }
    InsNameSensors();
}

void SensorConfigPanel::EnableSensor(int n) {
    const SensorConfigRow& r = m_rows[n];
    const bool e = m_st.config.sensor[n].enable != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{r.name, r.setValue, r.tolerance, r.fixSetValue,
                                                      r.fixTolerance, r.resetEnable, r.select}) {
        SetVisible(w, e);
    }
    // The same enable flag shows or hides the slot's group on the display panel.
    const SlotWidgets& d = m_displays[n]->W();
    for (QWidget* w :
         std::initializer_list<QWidget*>{d.chart, d.setValue, d.tolerance, d.reset, d.value, d.pp, d.mean,
                                         d.deviation, d.percentOut, d.comPort, d.ipAddress, d.status}) {
        SetVisible(w, e);
    }
    if (!e) {
        // Only a run shows the no-data indicators; a disabled slot never does.
        m_displays[n]->ShowNoData(false);
    }
    SetVisible(d.mainValue, e);
    SetVisible(d.mainVector, e);
    // The link fields depend on the enable flag, so the link settings shown and their visibility
    // are refreshed after every change.
    SetComProtSensors();
    VisibleComProtSensors();
}

void SensorConfigPanel::InsNameSensors() {
    // The station state is refreshed from the configuration first. Each display's ShowName then
    // reads its name from that state.
    config::InsNameSensors(m_st.config, m_st.s());
    for (int n = 1; n <= core::kSlotCount; ++n) {
        m_displays[n]->ShowName();
    }
}

void SensorConfigPanel::FixSetvalueSensors() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const bool fixed = m_st.config.sensor[n].fixedSetValue != 0;
        // With the box ticked, the value is edited on this panel and the display's field is
        // locked. Unticked, this field is dimmed and the display's field is operable.
        SetDimmed(m_rows[n].setValue, !fixed);
        SetOperable(m_displays[n]->W().setValue, !fixed);
    }
}

void SensorConfigPanel::FixTolSensors() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const bool fixed = m_st.config.sensor[n].fixedTolerance != 0;
        SetDimmed(m_rows[n].tolerance, !fixed);
        SetOperable(m_displays[n]->W().tolerance, !fixed);
    }
}

void SensorConfigPanel::EnaResetSensors() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // A slot's Reset button is dimmed exactly when its resetEnable is 0.
        SetDimmed(m_displays[n]->W().reset, m_st.config.sensor[n].resetEnable == 0);
    }
}

void SensorConfigPanel::SetvalueSensors() {
    config::SetvalueSensors(m_st.config, m_st.s());
    for (int n = 1; n <= core::kSlotCount; ++n) {
        m_displays[n]->ShowSetValue();
    }
}

void SensorConfigPanel::TolSensors() {
    config::TolSensors(m_st.config, m_st.s());
    for (int n = 1; n <= core::kSlotCount; ++n) {
        m_displays[n]->ShowTolerance();
    }
}

void SensorConfigPanel::SetComProtSensors() {
    config::SetComProtSensors(m_st.config, m_st.s());
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const config::SensorConfig& cfg = m_st.config.sensor[n];
        // Each display shows its COM port and the IP address, the address bounded by
        // core::kIpAddressMax.
        m_displays[n]->ShowLink(cfg.comPort, core::Bounded(cfg.ipAddress, core::kIpAddressMax));
    }
}

void SensorConfigPanel::VisibleComProtSensors() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const config::SensorConfig& cfg = m_st.config.sensor[n];
        // Only a slot whose enable is exactly 1 shows link fields, and only those of its protocol.
        // A protocol that is neither RS-232 nor TCP shows none of them.
        const bool enabled = cfg.enable == 1;
        const bool serial = enabled && cfg.protocol == core::Protocol::Rs232;
        const bool tcp = enabled && cfg.protocol == core::Protocol::Tcp;
        const SensorConfigRow& r = m_rows[n];
        const SlotWidgets& d = m_displays[n]->W();
        SetVisible(r.comPort, serial);
        SetVisible(r.baudrate, serial);
        SetVisible(d.comPort, serial);
        SetVisible(r.ipAddress, tcp);
        SetVisible(r.tcpPort, tcp);
        SetVisible(d.ipAddress, tcp);
    }
}

}  // namespace vantorel::ui
