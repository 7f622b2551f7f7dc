/*
 * Turns a Print menu item into one of the two printouts; PrintMenu passes no printer choice,
 * PrintMenuToPdf one holding only the output file.
 */
#include "ui/print_menu.h"

#include <QCheckBox>
#include <QLineEdit>

#include "print/printouts.h"
#include "ui/main_window.h"
#include "ui/menu_bar.h"

namespace vantorel::ui {

namespace {

void Print(station::Station& st, StationWindow& window, int item, const print::PrinterChoice* printer) {
    if (item == kItemPrintConfiguration) {
        print::PrintConfFile(st, printer);
    } else if (item == kItemPrintData) {
        print::DataPrintSource source;
        const ProductControls& c = window.Product().C();
        // Indices 1 to 10 follow the panel's parameters; element 0 is not written here.
        for (int p = 1; p <= 10; ++p) {
            source.parameterEnabled[p] = c.enable[p]->isChecked() ? 1 : 0;
            source.parameterLabel[p] = c.text[p]->text().toStdString();
        }
        // The charts draw at most about 30 times a second; the images show every value received.
        window.FlushCharts();
        // The two display panels are handed over as they stand once the charts are flushed.
        source.page1 = window.GetPanels().sens1234panel;
        source.page2 = window.GetPanels().sens5678panel;
        print::PrintData(st, source, printer);
    }
}

}  // namespace

void PrintMenu(station::Station& st, StationWindow& window, int item) {
    Print(st, window, item, nullptr);
}

void PrintMenuToPdf(station::Station& st, StationWindow& window, int item, const std::string& pdfPath) {
    print::PrinterChoice printer;
    printer.outputFile = pdfPath;
    Print(st, window, item, &printer);
}

}  // namespace vantorel::ui
