// Keys an operator presses in the configuration panels: Return in a text or number field confirms
// that field and presses no button (no chooser, no connection test of another slot), and after a
// refused text the keyboard is back in the field that was refused.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <map>
#include <utility>
#include <vector>

#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/output_panel.h"
#include "ui/product_panel.h"

namespace vantorel::testing {
namespace {

class GuiPanelKeysTest : public StationFixture {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        Load();
    }
};

TEST_F(GuiPanelKeysTest, ReturnInAFieldPressesNoButton) {
    ModalAnswerer answers;
    // Every slot enabled and every product parameter on, so that all their fields can be reached.
    Menu(ui::kMenuConfigure, ui::kItemSensors);
    for (int n = 1; n <= core::kSlotCount; ++n) {
        Click(W().Sensors().Row(n).enable);
    }
    ui::RemovePopup(1);
    Menu(ui::kMenuConfigure, ui::kItemProductParameters);
    for (int n = 1; n <= 10; ++n) {
        Click(W().Product().C().enable[n]);
    }
    ui::RemovePopup(1);
    answers.seen.clear();

    struct PanelCase {
        int item;  // Configure menu item; 0 = the connection test panel, from slot 1
        QWidget* panel;
    };
    const ui::Panels& p = W().GetPanels();
    const PanelCase panels[] = {{ui::kItemSensors, p.sensconfpanel},
                                {ui::kItemProductParameters, p.prodparaconfpanel},
                                {ui::kItemOutputFile, p.outputpathconfpanel},
                                {ui::kItemRecordMode, p.recordconfpanel},
                                {0, p.comconfpanel}};
    int fieldsTried = 0;
    for (const PanelCase& c : panels) {
        if (c.item == 0) {
            Menu(ui::kMenuConfigure, ui::kItemSensors);
            Click(W().Sensors().Row(1).select);
        } else {
            Menu(ui::kMenuConfigure, c.item);
        }
        ASSERT_TRUE(ui::IsPopupInstalled(c.panel)) << c.panel->objectName().toStdString();
        int clicks = 0;
        std::vector<QMetaObject::Connection> watches;
        for (QPushButton* button : c.panel->findChildren<QPushButton*>()) {
            watches.push_back(QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; }));
        }
        QList<QWidget*> fields;
        for (QLineEdit* edit : c.panel->findChildren<QLineEdit*>()) {
            // A combo box's or spin box's inner field is reached through its owner.
            if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) == nullptr &&
                qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr) {
                fields << edit;
            }
        }
        for (QAbstractSpinBox* spin : c.panel->findChildren<QAbstractSpinBox*>()) {
            fields << spin;
        }
        for (QComboBox* combo : c.panel->findChildren<QComboBox*>()) {
            if (combo->isEditable()) {
                fields << combo;
            }
        }
        for (QWidget* field : fields) {
            if (!field->isVisible() || !field->isEnabled() || field->focusPolicy() == Qt::NoFocus) {
                continue;
            }
            FocusByClick(field);
            ASSERT_TRUE(PressKey(Qt::Key_Return));
            ++fieldsTried;
            EXPECT_EQ(clicks, 0) << "Return in " << field->objectName().toStdString() << " pressed a button";
            EXPECT_TRUE(answers.seen.empty()) << "Return in " << field->objectName().toStdString()
                                              << " opened \"" << answers.seen[0].title << "\"";
            EXPECT_TRUE(ui::IsPopupInstalled(c.panel));
            answers.seen.clear();
            clicks = 0;
        }
        if (c.item == 0) {
            EXPECT_FALSE(ui::IsPopupInstalled(p.outputpathconfpanel));
        } else if (c.item == ui::kItemSensors) {
            // Return in slot 3's name opened the connection test panel for slot 1 before.
            EXPECT_FALSE(ui::IsPopupInstalled(p.comconfpanel));
        }
        for (const QMetaObject::Connection& w : watches) {
            QObject::disconnect(w);
        }
        ui::RemovePopup(1);
    }
    // Names, set values, tolerances, link fields, parameters, directory, extension, record values.
    EXPECT_GT(fieldsTried, 20);
}

// Alt and a letter must reach one item: a key that two items of a menu share only moves between
// them, and the operator who wanted the second one opens the first.
TEST_F(GuiPanelKeysTest, NoTwoItemsOfAMenuShareAnAccessKey) {
    const auto keysOf = [](const QList<QAction*>& actions) {
        std::map<QString, QStringList> items;
        for (const QAction* action : actions) {
            if (!action->isSeparator()) {
                items[QKeySequence::mnemonic(action->text()).toString()] << action->text();
            }
        }
        return items;
    };
    QMenuBar* bar = W().menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    std::vector<std::pair<QString, QList<QAction*>>> menus{{QStringLiteral("menu bar"), bar->actions()}};
    for (QAction* title : bar->actions()) {
        ASSERT_NE(title->menu(), nullptr) << title->text().toStdString();
        menus.emplace_back(title->text(), title->menu()->actions());
        for (QAction* item : title->menu()->actions()) {
            if (item->menu()) {  // a submenu has access keys of its own
                menus.emplace_back(item->text(), item->menu()->actions());
            }
        }
    }
    for (const auto& [menu, actions] : menus) {
        for (const auto& [key, items] : keysOf(actions)) {
            EXPECT_FALSE(key.isEmpty())
                << menu.toStdString() << ": no access key for " << items.join(", ").toStdString();
            EXPECT_EQ(items.size(), 1) << menu.toStdString() << ": " << key.toStdString() << " opens "
                                       << items.join(", ").toStdString();
        }
    }
}

TEST_F(GuiPanelKeysTest, AfterARefusedTextTheKeyboardIsBackInItsField) {
    ModalAnswerer answers;
    Menu(ui::kMenuConfigure, ui::kItemProductParameters);
    Click(W().Product().C().enable[4]);
    ui::RemovePopup(1);
    Menu(ui::kMenuConfigure, ui::kItemSensors);
    Click(W().Sensors().Row(2).enable);
    ui::RemovePopup(1);

    struct Case {
        int item;
        QLineEdit* field;
        int key;  // Return confirms, Tab leaves the field
    };
    const Case cases[] = {{ui::kItemSensors, W().Sensors().Row(2).name, Qt::Key_Return},
                          {ui::kItemSensors, W().Sensors().Row(2).name, Qt::Key_Tab},
                          {ui::kItemProductParameters, W().Product().C().text[4], Qt::Key_Return},
                          {ui::kItemProductParameters, W().Product().C().text[4], Qt::Key_Tab}};
    for (const Case& c : cases) {
        Menu(ui::kMenuConfigure, c.item);
        FocusByClick(c.field);
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        c.field->selectAll();
        ASSERT_TRUE(PressKey(Qt::Key_Backspace));
        ASSERT_TRUE(TypeKeys("line/7"));
        ASSERT_TRUE(PressKey(c.key));
        ASSERT_EQ(answers.seen.size(), 1u) << c.field->objectName().toStdString();
        EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
        // The panel's window is active again once the message has gone, with the keyboard in the
        // refused field.
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == c.field->window(); }, 3.0));
        EXPECT_EQ(QApplication::focusWidget(), c.field)
            << c.field->objectName().toStdString() << " key " << c.key;
        EXPECT_EQ(c.field->selectedText(), "line/7");
        answers.seen.clear();
        ui::RemovePopup(1);
        answers.seen.clear();  // the reminder on closing the panel
    }
}

}  // namespace
}  // namespace vantorel::testing
