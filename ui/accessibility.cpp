#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "ui/main_window.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::ui {

namespace {

// Names set here carry this property, so they can be renewed; names from the resource never are.
constexpr const char* kOwnName = "vantorelAccessibleName";

void SetOwnName(QWidget* widget, const QString& name) {
    if (!widget) {
        return;
    }
    if (!widget->accessibleName().isEmpty() && !widget->property(kOwnName).toBool()) {
        return;
    }
    widget->setAccessibleName(name);
    widget->setProperty(kOwnName, true);
    // On Linux Qt reports a combo box's current text as its name and keeps the name we set for
    // the description, so a robot finds it there.
    if (qobject_cast<QComboBox*>(widget)) {
        widget->setAccessibleDescription(name);
    }
}

// The panel pass names only what has no name yet: the slot groups are named after their sensors.
void SetNameIfNone(QWidget* widget, const QString& name) {
    if (widget && widget->accessibleName().isEmpty()) {
        SetOwnName(widget, name);
    }
}

QString Caption(const QString& text) {
    QString caption = text;
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption = caption.simplified();
    while (caption.endsWith(':')) {
        caption.chop(1);
    }
    return caption.trimmed();
}

// "Sensor 3 " for the controls of a slot on the configuration panels, "Parameter 7 " for those of
// a product parameter: eight "Set value" fields must not share one name.
QString Prefix(const QWidget* widget) {
    static const QRegularExpression slot(QStringLiteral("^cfgSlot(\\d)"));
    static const QRegularExpression parameter(QStringLiteral("^para(\\d+)"));
    const QString name = widget->objectName();
    if (const auto m = slot.match(name); m.hasMatch()) {
        return QStringLiteral("Sensor %1 ").arg(m.captured(1));
    }
    if (const auto m = parameter.match(name); m.hasMatch()) {
        return QStringLiteral("Parameter %1 ").arg(m.captured(1));
    }
    return {};
}

// "cfgSlot3TcpPort" -> "tcp port": the last resort for a control without caption or text. The
// panel's prefix and the slot number go: Prefix() says which slot the control is of.
QString FromObjectName(const QString& objectName) {
    QString tail = objectName;
    tail.remove(QRegularExpression(QStringLiteral("^[a-z]+(Slot)?\\d*")));
    tail.replace(QRegularExpression(QStringLiteral("([a-z])([A-Z])")), QStringLiteral("\\1 \\2"));
    return tail.isEmpty() ? objectName : tail.toLower();
}

bool IsField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const StripChart*>(w);
}

// A table's column head names the fields of its column (the sensor configuration panel's rows).
void NameByColumnHead(QLabel* head) {
    const QString caption = Caption(head->text());
    QWidget* parent = head->parentWidget();
    if (caption.isEmpty() || parent == nullptr) {
        return;
    }
    for (QGridLayout* grid : parent->findChildren<QGridLayout*>()) {
        const int index = grid->indexOf(head);
        if (index < 0) {
            continue;
        }
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int i = 0; i < grid->count(); ++i) {
            int r = 0;
            int c = 0;
            grid->getItemPosition(i, &r, &c, &rows, &columns);
            QWidget* field = grid->itemAt(i)->widget();
            if (c == column && r != row && field && IsField(field)) {
                SetNameIfNone(field, Prefix(field) + caption);
            }
        }
        return;
    }
}

void NamePanel(QWidget* panel) {
    if (!panel) {
        return;
    }
    SetNameIfNone(panel, Caption(panel->windowTitle()));
    // First the captions: a label names its buddy, a column head the fields below it.
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        const QString caption = Caption(label->text());
        if (buddy && !caption.isEmpty()) {
            SetNameIfNone(buddy, Prefix(buddy) + caption);
        }
        if (label->property("role").toString() == QLatin1String("columnHead")) {
            NameByColumnHead(label);
        }
    }
    // Then what has no caption: a button's own text, else its object name.
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!IsField(w) || !w->accessibleName().isEmpty()) {
            continue;
        }
        // Spin boxes and editable combo boxes hold an inner line edit; the outer control carries the name.
        if (qobject_cast<QComboBox*>(w->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget())) {
            continue;
        }
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const QString text = button ? Caption(button->text()) : QString();
        SetNameIfNone(w, Prefix(w) + (text.isEmpty() ? FromObjectName(w->objectName()) : text));
    }
}

}  // namespace

void NameAccessibleControls(const Panels& panels) {
    for (QWidget* panel :
         {panels.mainpanel, panels.sens1234panel, panels.sens5678panel, panels.sensconfpanel,
          panels.prodparaconfpanel, panels.outputpathconfpanel, panels.recordconfpanel, panels.comconfpanel,
          panels.passwordpanel, panels.changepwpanel, panels.optionspanel}) {
        NamePanel(panel);
    }
}

void NameSlotGroup(const SlotWidgets& w, int slot, const QString& sensorName) {
    const QString s =
        sensorName.trimmed().isEmpty() ? QStringLiteral("Sensor %1").arg(slot) : sensorName.trimmed();
    const std::pair<QWidget*, const char*> names[] = {
        {w.name, "name"},
        {w.setValue, "set value"},
        {w.tolerance, "tolerance"},
        {w.reset, "Reset"},
        {w.value, "GF"},
        {w.pp, "PP"},
        {w.mean, "mean"},
        {w.deviation, "standard deviation"},
        {w.percentOut, "% out of tolerance"},
        {w.chart, "strip chart"},
        {w.comPort, "COM port"},
        {w.ipAddress, "server"},
        {w.status, "status"},
        {w.noData, "no data"},
        {w.mainName, "summary name"},
        {w.mainValue, "summary GF"},
        {w.mainVector, "summary vector"},
        {w.mainNoData, "summary no data"},
        {w.cp, "Cp"},
        {w.cpk, "Cpk"},
        {w.ppIndex, "Pp"},
        {w.ppk, "Ppk"},
        {w.control, "out of control"},
    };
    for (const auto& [widget, role] : names) {
        if (widget != nullptr) {  // an older panel file has no capability fields or lamp
            SetOwnName(widget, s + ' ' + QString::fromLatin1(role));
        }
    }
}

QString AccessibleNameOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface) {
        return {};
    }
    return iface->text(qobject_cast<QComboBox*>(widget) ? QAccessible::Description : QAccessible::Name);
}

}  // namespace vantorel::ui
