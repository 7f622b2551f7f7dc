// The main window's menu bar. Menus and items carry the numbers of the menu table as data, so the
// handlers dispatch on the item number and ignore numbers they do not know.
#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace vantorel::ui {

// Menu and item numbers.
enum MenuNumber : int {
    kMenuFile = 2,
    kItemOpen = 3,
    kItemSave = 4,
    kItemSaveStartup = 5,
    kMenuConfigure = 6,
    kItemSensors = 7,
    kItemProductParameters = 8,
    kItemOutputFile = 9,
    kItemRecordMode = 10,
    kMenuPassword = 11,
    kItemLock = 12,
    kItemUnlock = 13,
    kItemChangePassword = 14,
    kMenuRun = 15,
    kItemStart = 16,
    kItemPause = 17,
    kItemContinue = 18,
    kItemStop = 19,
    kMenuPrint = 20,
    kItemPrintConfiguration = 21,
    kItemPrintData = 22,
    kMenuView = 23,
    kItemViewSensors1234 = 24,
    kItemViewSensors5678 = 25,
    kItemHideSensors = 26,
    kMenuHelp = 27,
    kItemAbout = 28,
    kItemOptions = 29,
    kItemReviewRecordings = 30,
    // View > Control Charts > Sensor 1 .. 8: kItemControlChart1 + slot - 1.
    kItemControlChart1 = 31,
    kItemControlChart8 = 38,
};

// Receives (menu number, item number) for every item chosen.
using MenuHandler = std::function<void(int menu, int item)>;

class StationMenuBar {
  public:
    StationMenuBar(QMenuBar* bar, const MenuHandler& handler);

    // A menu (by its number) as a whole, or one item (by its number, also in a submenu); nullptr for
    // unknown numbers.
    [[nodiscard]] QAction* Menu(int number) const;
    [[nodiscard]] QAction* Item(int number) const;

  private:
    QMenuBar* m_bar;
};

}  // namespace vantorel::ui
