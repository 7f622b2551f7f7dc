// Every input and display field has a name that assistive technology reads, unique on its panel,
// and the slot display groups are named after their sensors.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QRegularExpression>
#include <QSet>

#include "tests/ui/ui_fixture.h"
#include "ui/accessibility.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

class GuiAccessibilityTest : public StationFixture {};

// The inner line edits and buttons of combo and spin boxes are skipped, so each control counts
// once, under the name of the control itself. Line edits, spin boxes, combo boxes, buttons and
// strip charts count as fields.
bool IsField(QWidget* w) {
    if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())) {
        return false;
    }
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractButton*>(w) || qobject_cast<ui::StripChart*>(w);
}

TEST_F(GuiAccessibilityTest, EveryFieldHasANameOfItsOwnOnItsPanel) {
    Load();
    const ui::Panels& p = W().GetPanels();
    int fields = 0;
    for (QWidget* panel : {p.mainpanel, p.sens1234panel, p.sens5678panel, p.sensconfpanel,
                           p.prodparaconfpanel, p.outputpathconfpanel, p.recordconfpanel, p.comconfpanel,
                           p.passwordpanel, p.changepwpanel, p.optionspanel}) {
        EXPECT_FALSE(ui::AccessibleNameOf(panel).isEmpty()) << panel->objectName().toStdString();
        // Names only need to be unique within one panel, so the set starts empty for each panel;
        // the same name may appear on two panels.
        QSet<QString> names;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            if (!IsField(w)) {
                continue;
            }
            ++fields;
            const QString name = ui::AccessibleNameOf(w);
            EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
            // A name is read out: no piece of an object name ("Sensor 1 slot1set value").
            EXPECT_FALSE(name.contains(QRegularExpression(QStringLiteral("slot\\d|cfg|para\\d"),
                                                          QRegularExpression::CaseInsensitiveOption)))
                << w->objectName().toStdString() << ": " << name.toStdString();
            EXPECT_FALSE(names.contains(name)) << "two fields named \"" << name.toStdString() << "\" on "
                                               << panel->windowTitle().toStdString();
            names.insert(name);
        }
    }
    // Over 100 fields across all panels makes sure the loop really found the panels' fields.
    EXPECT_GT(fields, 100);
}

TEST_F(GuiAccessibilityTest, SlotGroupsAreNamedAfterTheirSensorsAndRenamedWithThem) {
    Load();
    const ui::SlotWidgets& w = W().Slot(1).W();
    EXPECT_EQ(ui::AccessibleNameOf(w.value), "Sensor 1 GF");
    // Changing displayName and calling ShowName must rename the slot's value, set value, status
    // and Cpk; slot 2 keeps its default name.
    St().s().slot[1].displayName = "Tank A";
    W().Slot(1).ShowName();
    EXPECT_EQ(ui::AccessibleNameOf(w.value), "Tank A GF");
    EXPECT_EQ(ui::AccessibleNameOf(w.setValue), "Tank A set value");
    EXPECT_EQ(ui::AccessibleNameOf(w.status), "Tank A status");
    ASSERT_NE(w.cpk, nullptr);
    EXPECT_EQ(ui::AccessibleNameOf(w.cpk), "Tank A Cpk");
    EXPECT_EQ(ui::AccessibleNameOf(W().Slot(2).W().value), "Sensor 2 GF");
    // The configuration panel's fields carry the slot number and their caption.
    const std::pair<const char*, const char*> names[] = {
        {"cfgSlot3SetValue", "Sensor 3 Set value"},  // the column heads name the table's fields
        {"cfgSlot3Tolerance", "Sensor 3 Tolerance"},
        {"cfgSlot3Protocol", "Sensor 3 Protocol"},
        {"cfgSlot3FixSetValue", "Sensor 3 Fixed set value"},
        {"cfgSlot3TcpPort", "Sensor 3 tcp port"},  // no head of its own: from its object name
    };
    // Each configuration field is looked up by object name on the sensor configuration panel and
    // must carry the expected name exactly.
    for (const auto& [object, name] : names) {
        auto* field = W().GetPanels().sensconfpanel->findChild<QWidget*>(QString::fromLatin1(object));
        ASSERT_NE(field, nullptr) << object;
        EXPECT_EQ(ui::AccessibleNameOf(field).toStdString(), name);
    }
}

TEST_F(GuiAccessibilityTest, PasswordFieldsStayMaskedForAssistiveTechnology) {
    Load();
    int masked = 0;
    for (QWidget* panel : {W().GetPanels().passwordpanel, W().GetPanels().changepwpanel}) {
        for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
            if (edit->echoMode() != QLineEdit::Password) {
                continue;
            }
            ++masked;
            // Typed text must not reach the accessible Value, and the interface must report the
            // passwordEdit state.
            edit->setText("secret");
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
            ASSERT_NE(iface, nullptr);
            EXPECT_FALSE(iface->text(QAccessible::Value).contains("secret"));
            EXPECT_TRUE(iface->state().passwordEdit);
        }
    }
    // Makes sure the loop checked at least one masked field.
    EXPECT_GT(masked, 0) << "the password panels hold masked fields";
}

}  // namespace
}  // namespace vantorel::testing
