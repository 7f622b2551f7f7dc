// The report facility: a report is composed line by line (text with font, size, bold and colour,
// empty lines, page breaks, the text of a file, images) and then printed on a print queue or into a
// PDF file. Every page repeats two text fields, in which "<shortdate>" stands for today's date in
// the short form of the locale and "<pagenofm>" for "page n of m".
//
// Operations take the handle that Report_New gave and return 0 on success and a negative code on
// failure; a failed operation leaves the report as it was.
#pragma once

#include <string>

#include "print/printer.h"

namespace vantorel::print {

// Report attributes: the two text fields repeated at the foot of every page (left and right).
inline constexpr int kReportFooterLeft = 11;
inline constexpr int kReportFooterRight = 13;

// Text attributes; each applies to the text appended afterwards.
inline constexpr int kTextFontName = 100;  // text
inline constexpr int kTextFontSize = 101;  // points
inline constexpr int kTextBold = 102;      // 0 or 1
inline constexpr int kTextColour = 108;    // 0xRRGGBB, 0 black

// Failure codes.
inline constexpr int kReportNoGui = -1;         // no graphical application to render with
inline constexpr int kReportBadHandle = -2;     // no such report
inline constexpr int kReportBadAttribute = -3;  // attribute unknown or of another type
inline constexpr int kReportUnreadable = -4;    // a file or image could not be read
inline constexpr int kReportNoPrinter = -5;     // no printer and no file to print to
inline constexpr int kReportRenderFailed = -6;  // the pages could not be produced
inline constexpr int kReportJobRefused = -7;    // the print queue did not accept the job

// Creates an empty report; `handle` receives its number (positive). Negative on failure.
int Report_New(int* handle);
int Report_SetReportAttribute(int handle, int attribute, const std::string& value);
int Report_SetTextAttribute(int handle, int attribute, const std::string& value);
int Report_SetTextAttribute(int handle, int attribute, double value);
int Report_SetTextAttribute(int handle, int attribute, int value);
// Appends the text and ends the line.
int Report_AppendLine(int handle, const std::string& text);
// Appends the text to the current line.
int Report_AppendText(int handle, const std::string& text);
// Ends the current line; after a completed line this leaves an empty line.
int Report_NewLine(int handle);
// What follows starts on a new page.
int Report_NewPage(int handle);
// Appends the text of a file, line by line as stored (CR LF or LF line ends).
int Report_AppendFile(int handle, const std::string& path);
// Appends the image stored in a file (any format Qt reads, BMP among them) to the current line,
// scaled down to fit the page when it is larger. The image is read now.
int Report_AppendImageFile(int handle, const std::string& path, const std::string& name);
// Prints the report as the printer choice says. 0 only when the pages were produced and, for a
// print queue, the queue accepted the job.
int Report_Print(int handle, const PrinterChoice& printer);
int Report_Discard(int handle);

// Why the last Report_Print of this process failed, for the log ("" after a success).
[[nodiscard]] std::string Report_LastPrintError();

}  // namespace vantorel::print
