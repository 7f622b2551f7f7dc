// The two printouts of the Print menu: the text of a configuration file chosen by the operator, and
// the monitoring data report (product parameters of the last Start, an image of each display page
// that holds an enabled slot, and the output files of the enabled slots). Both are sent to the
// printer the operator picks; the outcome is reported by message pop-ups.
#pragma once

#include <array>
#include <string>

#include "print/printer.h"
#include "station/station.h"

class QWidget;

namespace vantorel::print {

inline constexpr const char* kNoFileSelected = "No file was selected. \nprint will not be done!";
inline constexpr const char* kReportsFailed = "Could not initialize Reports...";
inline constexpr const char* kPrintSuccessful = "Print successful!";
inline constexpr const char* kPrintError = "Print error ";

// What the monitoring report reads from the windows at print time.
struct DataPrintSource {
    std::array<int, 11> parameterEnabled{};      // [1..10] the product parameter check boxes, 1 = on
    std::array<std::string, 11> parameterLabel;  // [6..10] the run-time parameters' labels as shown
    QWidget* page1 = nullptr;                    // display page of slots 1 to 4
    QWidget* page2 = nullptr;                    // display page of slots 5 to 8
};

void PrintConfFile(station::Station& st);
void PrintData(station::Station& st, const DataPrintSource& source);
// The same with the printer given instead of asked for in the print dialog (pictures, scripts).
void PrintConfFile(station::Station& st, const PrinterChoice* printer);
void PrintData(station::Station& st, const DataPrintSource& source, const PrinterChoice* printer);

// Where the screen images go when the program directory cannot take them.
[[nodiscard]] std::string ScreenImageFallbackDir();

}  // namespace vantorel::print
