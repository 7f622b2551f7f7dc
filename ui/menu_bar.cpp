/*
 * Builds the main window's menus from the kMenus table and finds their actions again by number.
 * The constructor walks the table in order and stores each menu's or item's number as the action's
 * data. It also names each action "menu<n>" or "item<n>" and wires each item's trigger to the
 * handler with the pair (menu number, item number). Menu and Item later search the bar's actions
 * for that stored number.
 */
#include "ui/menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

// A null label marks a separator. An empty shortcut string means the item has no shortcut.
struct ItemEntry {
    int number;
    const char* label;
    const char* shortcut;
    const char* submenu = nullptr;  // the item goes into the submenu of this title
};

struct MenuEntry {
    int number;
    const char* label;
    std::initializer_list<ItemEntry> items;
};

// Items that share a submenu title must stand next to each other, because the constructor only
// reuses the submenu it opened last.
const MenuEntry kMenus[] = {
    {kMenuFile,
     "&File",
     {{kItemOpen, "&Open…", "Ctrl+O"},
      {kItemSave, "&Save…", "Ctrl+S"},
      {kItemSaveStartup, "Save as s&tart-up file", ""}}},
    {kMenuConfigure,
     "&Configure",
     {{kItemSensors, "&Sensors…", ""},
      {kItemProductParameters, "&Product Parameters…", ""},
      {kItemOutputFile, "&Output File…", ""},
      {kItemRecordMode, "&Record Mode…", ""},
      {kItemOptions, "Op&tions…", ""}}},
    {kMenuPassword,
     "Pass&word",
     {{kItemLock, "&Lock", ""},
      {kItemUnlock, "&Unlock…", ""},
      {kItemChangePassword, "&Change Password…", ""}}},
    {kMenuRun,
     "&Run",
     {{kItemStart, "&Start", "F5"},
      {kItemPause, "&Pause", "F6"},
      {kItemContinue, "&Continue", "F7"},
      {kItemStop, "S&top", "F8"}}},
    {kMenuPrint,
     "&Print",
     {{kItemPrintConfiguration, "Print &Configuration…", ""}, {kItemPrintData, "Print &Data…", ""}}},
    {kMenuView,
     "&View",
     {{kItemViewSensors1234, "Sensors &1-4", "Ctrl+1"},
      {kItemViewSensors5678, "Sensors &5-8", "Ctrl+2"},
      {kItemHideSensors, "&Hide Sensors", "Ctrl+0"},
      {kItemReviewRecordings, "&Review Recordings…", ""},
      {0, nullptr, ""},
      {kItemControlChart1, "Sensor &1…", "", "Control &Charts"},
      {kItemControlChart1 + 1, "Sensor &2…", "", "Control &Charts"},
      {kItemControlChart1 + 2, "Sensor &3…", "", "Control &Charts"},
      {kItemControlChart1 + 3, "Sensor &4…", "", "Control &Charts"},
      {kItemControlChart1 + 4, "Sensor &5…", "", "Control &Charts"},
      {kItemControlChart1 + 5, "Sensor &6…", "", "Control &Charts"},
      {kItemControlChart1 + 6, "Sensor &7…", "", "Control &Charts"},
      {kItemControlChart1 + 7, "Sensor &8…", "", "Control &Charts"}}},
    {kMenuHelp, "&Help", {{kItemAbout, "&About Vantorel Station…", ""}}},
};

}  // namespace

StationMenuBar::StationMenuBar(QMenuBar* bar, const MenuHandler& handler) : m_bar(bar) {
    for (const MenuEntry& entry : kMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(entry.label));
        menu->menuAction()->setData(entry.number);
        menu->menuAction()->setObjectName(QStringLiteral("menu%1").arg(entry.number));
        QMenu* submenu = nullptr;
        for (const ItemEntry& item : entry.items) {
            if (item.label == nullptr) {  // a separator
                menu->addSeparator();
                continue;
            }
            QMenu* into = menu;
            // For the eight Control Charts entries, the first one opens the submenu and the next
            // seven find the same title and go into it. An item without a submenu name between
            // them would cause a second submenu of that title.
            if (item.submenu) {
                const QString title = QString::fromUtf8(item.submenu);
                if (!submenu || submenu->title() != title) {
                    submenu = menu->addMenu(title);
                }
                into = submenu;
            }
            QAction* action = into->addAction(QString::fromUtf8(item.label));
            action->setData(item.number);
            action->setObjectName(QStringLiteral("item%1").arg(item.number));
            // The shortcut must not be null; an empty string skips setShortcut.
            if (*item.shortcut) {
                action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
            }
            // Only the menu number is captured; the item number is read back from the action
            // through MenuItemNumber when it fires. Because the bar is the context object, the
            // connection ends when the bar is destroyed.
            const int menuNumber = entry.number;
            QObject::connect(action, &QAction::triggered, bar,
                             [handler, menuNumber, action] { handler(menuNumber, MenuItemNumber(action)); });
        }
    }
}

// Only the bar's top-level menu actions are compared, so an item number finds nothing here.
QAction* StationMenuBar::Menu(int number) const {
    for (QAction* action : m_bar->actions()) {
        if (MenuItemNumber(action) == number) {
            return action;
        }
    }
    return nullptr;
}

namespace {

// Searches depth first. An action that opens a submenu is only searched through and never matched
// itself.
QAction* FindItem(const QMenu* menu, int number) {
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindItem(sub, number)) {
                return found;
            }
        } else if (MenuItemNumber(action) == number) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

// Returns the first match in menu order. The top-level menu actions are not compared themselves.
QAction* StationMenuBar::Item(int number) const {
    for (QAction* menuAction : m_bar->actions()) {
        if (QMenu* menu = menuAction->menu()) {
            if (QAction* found = FindItem(menu, number)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace vantorel::ui
