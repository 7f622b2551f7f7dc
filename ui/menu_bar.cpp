#include "ui/menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/toolkit.h"

namespace vantorel::ui {

namespace {

struct ItemEntry {
    int number;
    const char* label;
    const char* shortcut;
};

struct MenuEntry {
    int number;
    const char* label;
    std::initializer_list<ItemEntry> items;
};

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
      {0, nullptr, ""},
      {kItemControlChart1, "Control Chart, Sensor &1…", ""},
      {kItemControlChart1 + 1, "Control Chart, Sensor &2…", ""},
      {kItemControlChart1 + 2, "Control Chart, Sensor &3…", ""},
      {kItemControlChart1 + 3, "Control Chart, Sensor &4…", ""},
      {kItemControlChart1 + 4, "Control Chart, Sensor &5…", ""},
      {kItemControlChart1 + 5, "Control Chart, Sensor &6…", ""},
      {kItemControlChart1 + 6, "Control Chart, Sensor &7…", ""},
      {kItemControlChart1 + 7, "Control Chart, Sensor &8…", ""}}},
    {kMenuHelp, "&Help", {{kItemAbout, "&About Vantorel Station…", ""}}},
};

}  // namespace

StationMenuBar::StationMenuBar(QMenuBar* bar, const MenuHandler& handler) : m_bar(bar) {
    for (const MenuEntry& entry : kMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(entry.label));
        menu->menuAction()->setData(entry.number);
        menu->menuAction()->setObjectName(QStringLiteral("menu%1").arg(entry.number));
        for (const ItemEntry& item : entry.items) {
            if (item.label == nullptr) {  // a separator
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.label));
            action->setData(item.number);
            action->setObjectName(QStringLiteral("item%1").arg(item.number));
            if (*item.shortcut) {
                action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
            }
            const int menuNumber = entry.number;
            QObject::connect(action, &QAction::triggered, bar,
                             [handler, menuNumber, action] { handler(menuNumber, MenuItemNumber(action)); });
        }
    }
}

QAction* StationMenuBar::Menu(int number) const {
    for (QAction* action : m_bar->actions()) {
        if (MenuItemNumber(action) == number) {
            return action;
        }
    }
    return nullptr;
}

QAction* StationMenuBar::Item(int number) const {
    for (QAction* menuAction : m_bar->actions()) {
        if (QMenu* menu = menuAction->menu()) {
            for (QAction* action : menu->actions()) {
                if (MenuItemNumber(action) == number) {
                    return action;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace vantorel::ui
