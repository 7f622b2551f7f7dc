#include "ui/connection_test_panel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cctype>

#include "sensorlink/address_history.h"
#include "sensorlink/link_check.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/tcp_link.h"
#include "ui/popups.h"
#include "ui/sensor_config_panel.h"
#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

constexpr uint16_t kRs232 = 0;
constexpr uint16_t kTcp = 1;

QString SlotText(int slot) {
    return QStringLiteral("SENSOR %1").arg(slot);
}

}  // namespace

ConnectionTestPanel::ConnectionTestPanel(core::Station& st, QWidget* panel, SensorConfigPanel& sensors)
    : m_st(st), m_panel(panel), m_sensors(sensors) {
    Controls c(panel);
    target = c.Get<QLineEdit>("comTarget");
    protocol = c.Get<QComboBox>("comProtocol");
    comPort = c.Get<QSpinBox>("comPort");
    baudrate = c.Get<QComboBox>("comBaudrate");
    address = c.Get<QComboBox>("comAddress");
    tcpPort = c.Get<QLineEdit>("comTcpPort");
    tryButton = c.Get<QPushButton>("comTry");
    accept = c.Get<QPushButton>("comAccept");
    reply = c.Get<QLineEdit>("comReply");
    m_ok = c.Ok() && address->isEditable();
    if (!m_ok) {
        return;
    }
    tcpPort->setMaxLength(static_cast<int>(config::kPortLimit));
    SetCtrlVal(tcpPort, "10001");
    // The history is kept by the panel itself, not by the combo box's own insertion.
    address->setInsertPolicy(QComboBox::NoInsert);
    address->setMaxCount(static_cast<int>(sensorlink::kAddressHistoryMax) + 1);

    connect(protocol, &QComboBox::activated, this, [this] { InitConfConnectPanel(); });
    connect(tryButton, &QPushButton::clicked, this, [this] {
        SetDimmed(tryButton, true);
        ConfTryToConnect();
        SetDimmed(tryButton, false);
    });
    connect(accept, &QPushButton::clicked, this, [this] {
        AssignConSetToSensor();
        m_sensors.SetComProtSensors();
        m_sensors.VisibleComProtSensors();
        RemovePopup(0);
    });
    // Return in the address field is its commit. The combo box hands an unused Return back to its
    // field, which would report it twice, so the key is taken here.
    address->lineEdit()->installEventFilter(this);
    connect(address, &QComboBox::activated, this, [this] { StoreAddress(); });

    AddHelp(protocol, InfoEditCommunicationProtocol);
    AddHelp(comPort, InfoEditConnect);
    AddHelp(baudrate, InfoEditSelectBaudrate);
    AddHelp(address, InfoStringIpAdress);
    AddHelp(address->lineEdit(), InfoStringIpAdress);
    AddHelp(tcpPort, InfoStringPortNumber);
    AddHelp(tryButton, InfoButtonTryToConnect);
    AddHelp(accept, InfoButtonAccept);
    AddHelp(reply, InfoDispStatus);
}

bool ConnectionTestPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == address->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            StoreAddress();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ConnectionTestPanel::AddHelp(QWidget* control, const char* text) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [text] { MessagePopup("INFO!", text); });
}

void ConnectionTestPanel::InitIpComboBox() {
    m_historyPath = ProgramFile(sensorlink::kAddressHistoryFile).toStdString();
    SetTextBackground(address, core::kLightGrey);
    m_history = sensorlink::LoadAddressHistory(m_historyPath);
    ShowHistory();
}

void ConnectionTestPanel::ShowHistory() {
    const QString text = address->currentText();
    const QSignalBlocker block(address);
    address->clear();
    for (const std::string& entry : m_history) {
        address->addItem(QString::fromStdString(entry));
    }
    address->setEditText(text);
}

void ConnectionTestPanel::InitConfConnectPanel() {
    m_st.s().comprotocol = static_cast<uint16_t>(protocol->currentIndex());
    if (m_st.s().comprotocol == kRs232) {
        SetVisible(comPort, true);
        SetVisible(baudrate, true);
        SetVisible(address, false);
        SetVisible(tcpPort, false);
    } else if (m_st.s().comprotocol == kTcp) {
        SetVisible(comPort, false);
        SetVisible(baudrate, false);
        SetVisible(address, true);
        SetVisible(tcpPort, true);
    }
}

void ConnectionTestPanel::OpenFor(int slot) {
    target->setText(SlotText(slot));
    InstallPopup(m_panel);
}

void ConnectionTestPanel::ReadWorkingSet() {
    core::SharedState& s = m_st.s();
    s.comprotocol = static_cast<uint16_t>(protocol->currentIndex());
    s.comport = static_cast<uint16_t>(comPort->value());
    s.baudrate = static_cast<uint16_t>(baudrate->currentIndex());
    s.ipBuf = core::Bounded(address->currentText().toStdString(), core::kIpAddressMax);
    s.portNumStr = core::Bounded(TextOf(tcpPort), core::kPortTextMax);
    // The port is the text's leading decimal digits; none gives 0.
    s.portNum = 0;
    for (char c : s.portNumStr) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || s.portNum > 65535) {
            break;
        }
        s.portNum = s.portNum * 10 + (c - '0');
    }
}

void ConnectionTestPanel::ConfTryToConnect() {
    core::SharedState& s = m_st.s();
    ShowReply("TRY");
    ReadWorkingSet();
    s.aktSensor = core::kTestLink;
    SetWaitCursor(true);
    if (s.comprotocol == kRs232) {
        sensorlink::InitRS232(m_st);
    } else if (s.comprotocol == kTcp) {
        sensorlink::InitTCP_IP(m_st);
    }
    sensorlink::CheckConfComLine(m_st);
    if (s.tcpcon() == 1) {
        m_st.tcp.DisconnectFromTCPServer(s.tcp_hconversation());
        s.tcpcon() = 0;
    }
    SetWaitCursor(false);
}

void ConnectionTestPanel::AssignConSetToSensor() {
    ReadWorkingSet();
    const QString text = target->text();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (text != SlotText(n)) {
            continue;
        }
        const core::SharedState& s = m_st.s();
        config::SensorConfig& cfg = m_st.config.sensor[n];
        cfg.protocol = s.comprotocol;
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
    const std::string text = address->currentText().toStdString();
    if (text.empty() || (!m_history.empty() && m_history.front() == text)) {
        return;
    }
    m_storing = true;
    if (text.size() > sensorlink::kAddressMaxLength) {
        MessagePopup("ATTENTION!", "The server address is too long: at most 99 characters can be kept.");
    } else {
        sensorlink::RememberAddress(m_history, text);
        ShowHistory();
        address->setEditText(QString::fromStdString(text));
        if (!sensorlink::SaveAddressHistory(m_historyPath, m_history)) {
            MessagePopup("ATTENTION!",
                         "The server address list could not be saved to " + m_historyPath + ".");
        }
    }
    m_storing = false;
}

void ConnectionTestPanel::ShowReply(const std::string& text) {
    SetCtrlVal(reply, text);
}

}  // namespace vantorel::ui
