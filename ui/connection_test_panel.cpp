#include "ui/connection_test_panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cctype>

#include "core/station_files.h"
#include "sensorlink/address_history.h"
#include "sensorlink/link_check.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/tcp_link.h"
#include "ui/popups.h"
#include "ui/sensor_config_panel.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

QString SlotText(int slot) {
    return QStringLiteral("SENSOR %1").arg(slot);
}

}  // namespace

ConnectionTestPanel::ConnectionTestPanel(station::Station& st, QWidget* panel, SensorConfigPanel& sensors)
    : m_st(st), m_panel(panel), m_sensors(sensors) {
    Controls c(panel);
    m_c.target = c.Get<QLineEdit>("comTarget");
    m_c.protocol = c.Get<QComboBox>("comProtocol");
    m_c.comPort = c.Get<QSpinBox>("comPort");
    m_c.baudrate = c.Get<QComboBox>("comBaudrate");
    m_c.address = c.Get<QComboBox>("comAddress");
    m_c.tcpPort = c.Get<QLineEdit>("comTcpPort");
    m_c.tryButton = c.Get<QPushButton>("comTry");
    m_c.accept = c.Get<QPushButton>("comAccept");
    m_c.reply = c.Get<QLineEdit>("comReply");
    m_ok = c.Ok() && m_c.address->isEditable();
    if (!m_ok) {
        return;
    }
    LimitBytes(m_c.tcpPort, static_cast<int>(config::kPortLimit));
    SetCtrlVal(m_c.tcpPort, "10001");
    // The history is kept by the panel itself, not by the combo box's own insertion.
    m_c.address->setInsertPolicy(QComboBox::NoInsert);
    m_c.address->setMaxCount(static_cast<int>(sensorlink::kAddressHistoryMax) + 1);

    connect(m_c.protocol, &QComboBox::activated, this, [this] { InitConfConnectPanel(); });
    connect(m_c.tryButton, &QPushButton::clicked, this, [this] {
        SetDimmed(m_c.tryButton, true);
        // An address typed and tried is as much worth keeping as one committed with Return.
        if (m_c.protocol->currentIndex() == core::Stored(core::Protocol::Tcp)) {
            StoreAddress();
        }
        ConfTryToConnect();
        SetDimmed(m_c.tryButton, false);
    });
    connect(m_c.accept, &QPushButton::clicked, this, [this] {
        AssignConSetToSensor();
        m_sensors.SetComProtSensors();
        m_sensors.VisibleComProtSensors();
        RemovePopup(0);
    });
    // Return in the address field is its commit, and so is a pick from the list. The operator's
    // keys reach the combo box (its field's focus proxy), which passes them to the field without
    // the field's event filters seeing them; the field's own signal fires whichever way the key
    // came. The combo box reports no commit of a new text itself: it inserts nothing.
    connect(m_c.address->lineEdit(), &QLineEdit::returnPressed, this, [this] { StoreAddress(); });
    connect(m_c.address, &QComboBox::activated, this, [this] { StoreAddress(); });

    AddHelp(m_c.protocol, InfoEditCommunicationProtocol);
    AddHelp(m_c.comPort, InfoEditConnect);
    AddHelp(m_c.baudrate, InfoEditSelectBaudrate);
    AddHelp(m_c.address, InfoStringIpAdress);
    AddHelp(m_c.address->lineEdit(), InfoStringIpAdress);
    AddHelp(m_c.tcpPort, InfoStringPortNumber);
    AddHelp(m_c.tryButton, InfoButtonTryToConnect);
    AddHelp(m_c.accept, InfoButtonAccept);
    AddHelp(m_c.reply, InfoDispStatus);
}

void ConnectionTestPanel::AddHelp(QWidget* control, const char* text) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [text] { MessagePopup("INFO!", text); });
}

void ConnectionTestPanel::InitIpComboBox() {
    m_historyPath = ProgramFile(core::kAddressHistoryFile).toStdString();
    SetTextBackground(m_c.address, core::kLightGrey);
    m_history = sensorlink::LoadAddressHistory(m_historyPath);
    ShowHistory();
}

void ConnectionTestPanel::ShowHistory() {
    const QString text = m_c.address->currentText();
    const QSignalBlocker block(m_c.address);
    m_c.address->clear();
    for (const std::string& entry : m_history) {
        m_c.address->addItem(QString::fromStdString(entry));
    }
    m_c.address->setEditText(text);
}

void ConnectionTestPanel::InitConfConnectPanel() {
    m_st.s().comprotocol = core::ProtocolFromStored(static_cast<uint16_t>(m_c.protocol->currentIndex()));
    if (m_st.s().comprotocol == core::Protocol::Rs232) {
        SetVisible(m_c.comPort, true);
        SetVisible(m_c.baudrate, true);
        SetVisible(m_c.address, false);
        SetVisible(m_c.tcpPort, false);
    } else if (m_st.s().comprotocol == core::Protocol::Tcp) {
        SetVisible(m_c.comPort, false);
        SetVisible(m_c.baudrate, false);
        SetVisible(m_c.address, true);
        SetVisible(m_c.tcpPort, true);
    }
}

void ConnectionTestPanel::OpenFor(int slot) {
    m_c.target->setText(SlotText(slot));
    // The test starts from the slot's own link, so Accept without a change leaves the slot as it
    // was; what the panel held for another slot, and that slot's reply, would be taken for its own.
    const config::SensorConfig& cfg = m_st.config.sensor[slot];
    SetCtrlVal(m_c.protocol, core::IsKnown(cfg.protocol) ? core::Stored(cfg.protocol) : -1);
    SetCtrlVal(m_c.comPort, cfg.comPort);
    SetCtrlVal(m_c.baudrate, cfg.baudRate <= 4 ? cfg.baudRate : 1);
    {
        const QSignalBlocker block(m_c.address);
        m_c.address->setEditText(QString::fromStdString(cfg.ipAddress));
    }
    SetCtrlVal(m_c.tcpPort, cfg.portNumber);
    ShowReply("");
    InitConfConnectPanel();
    InstallPopup(m_panel);
}

void ConnectionTestPanel::ReadWorkingSet() {
    core::SharedState& s = m_st.s();
    s.comprotocol = core::ProtocolFromStored(static_cast<uint16_t>(m_c.protocol->currentIndex()));
    s.comport = static_cast<uint16_t>(m_c.comPort->value());
    s.baudrate = static_cast<uint16_t>(m_c.baudrate->currentIndex());
    s.ipBuf = core::Bounded(m_c.address->currentText().toStdString(), core::kIpAddressMax);
    s.portNumStr = core::Bounded(TextOf(m_c.tcpPort), core::kPortTextMax);
    s.portNum = sensorlink::PortNumberFromText(s.portNumStr);
}

void ConnectionTestPanel::ConfTryToConnect() {
    core::SharedState& s = m_st.s();
    ShowReply("TRY");
    ReadWorkingSet();
    s.aktSensor = core::kTestLink;
    SetWaitCursor(true);
    if (s.comprotocol == core::Protocol::Rs232) {
        sensorlink::InitRS232(m_st);
    } else if (s.comprotocol == core::Protocol::Tcp) {
        sensorlink::InitTCP_IP(m_st);
    }
    std::string reply;
    sensorlink::CheckConfComLine(m_st, &reply);
    ShowReply(reply);
    if (s.tcpcon() == 1) {
        m_st.tcp.DisconnectFromTCPServer(s.tcp_hconversation());
        s.tcpcon() = 0;
    }
    SetWaitCursor(false);
}

void ConnectionTestPanel::AssignConSetToSensor() {
    ReadWorkingSet();
    const QString text = m_c.target->text();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (text != SlotText(n)) {
            continue;
        }
        const core::SharedState& s = m_st.s();
        config::SensorConfig& cfg = m_st.config.sensor[n];
        // A protocol number the station does not know shows as no choice; it stays as it was.
        if (m_c.protocol->currentIndex() >= 0) {
            cfg.protocol = s.comprotocol;
        }
        cfg.comPort = s.comport;
        cfg.baudRate = s.baudrate;
        cfg.ipAddress = s.ipBuf;
        cfg.portNumber = s.portNumStr;
        m_sensors.ShowLinkFields(n);
        return;
    }
}

void ConnectionTestPanel::StoreAddress() {
    // The combo box reports one commit through more than one signal, and a message box takes the
    // focus while it is open: a commit is handled once.
    if (m_storing) {
        return;
    }
    const std::string text = m_c.address->currentText().toStdString();
    if (text.empty() || (!m_history.empty() && m_history.front() == text)) {
        return;
    }
    m_storing = true;
    if (text.size() > sensorlink::kAddressMaxLength) {
        MessagePopup("ATTENTION!", "The server address is too long: at most 99 characters can be kept.");
    } else {
        sensorlink::RememberAddress(m_history, text);
        ShowHistory();
        m_c.address->setEditText(QString::fromStdString(text));
        if (!sensorlink::SaveAddressHistory(m_historyPath, m_history)) {
            MessagePopup("ATTENTION!",
                         "The server address list could not be saved to " + m_historyPath + ".");
        }
    }
    m_storing = false;
}

void ConnectionTestPanel::ShowReply(const std::string& text) {
    SetCtrlVal(m_c.reply, text);
}

}  // namespace vantorel::ui
