/*
 * Builds the two Print menu reports through the Report_ calls and sends them to a printer. Each
 * printout opens a report with Report_New and writes its head with ReportHead, then appends its
 * body. It closes with ReportEnd, which takes or asks for the printer, prints, pops up the outcome
 * and always discards the report. The monitoring report saves an image of each display page
 * holding an enabled slot. It tries the program directory first and ScreenImageFallbackDir second,
 * and leaves the last path tried in the shared state's file_name. Slots go in groups of four: 1 to
 * 4 on page1, 5 to 8 on page2.
 */
#include "print/printouts.h"

#include <QDir>
#include <QStandardPaths>

#include "core/station_files.h"
#include "print/panel_image.h"
#include "print/printer.h"
#include "print/report.h"

namespace vantorel::print {

namespace {

// The longest run-time parameter label, in characters, passed to core::Bounded.
constexpr std::size_t kLabelMax = 99;

// Date and "page n of m" on every page, the title in large bold type, then plain Arial text.
void ReportHead(int report, const std::string& title, double textSize) {
    // The placeholders stay as text here; the renderer replaces them on each page with the date
    // and "page n of m".
    Report_SetReportAttribute(report, kReportFooterLeft, "<shortdate>");
    Report_SetReportAttribute(report, kReportFooterRight, "<pagenofm>");
    Report_SetTextAttribute(report, kTextFontSize, 20.0);
    Report_SetTextAttribute(report, kTextBold, 1);
    // Colour 0 is RGB black.
    Report_SetTextAttribute(report, kTextColour, 0);
    // As the first text of the report, the title also becomes the print job's and the PDF's
    // document name.
    Report_AppendLine(report, title);
    Report_NewLine(report);
    // Bold is turned off after the title, so only the title is bold; later text takes Arial at the
    // caller's size.
    Report_SetTextAttribute(report, kTextBold, 0);
    Report_SetTextAttribute(report, kTextColour, 0);
    Report_SetTextAttribute(report, kTextFontName, std::string("Arial"));
    Report_SetTextAttribute(report, kTextFontSize, textSize);
}

// The operator picks the printer (unless the caller already has); cancelling prints nothing and
// says nothing.
void ReportEnd(station::Station& st, int report, const PrinterChoice* given) {
    PrinterChoice printer;
    if (given) {
        // The given choice is copied, so the caller's choice is never changed.
        printer = *given;
    } else {
        SelectPrinter(printer);
    }
    // An empty choice, such as after a cancelled dialog, prints nothing and shows no message.
    if (!printer.Empty()) {
        if (Report_Print(report, printer) == 0) {
            st.ui().Message("Info!", kPrintSuccessful);
        } else {
            // The detailed reason goes only to the log; the operator sees the general error
            // message.
            qWarning("vantorel: printing failed: %s", Report_LastPrintError().c_str());
            st.ui().Message("Info!", kPrintError);
        }
    }
    // Reached on every path, so no report stays registered after a printout.
    Report_Discard(report);
}

std::string JoinPath(const std::string& dir, const char* name) {
    // QDir::filePath joins with '/', and the result is then turned into the platform's separators.
    return QDir::toNativeSeparators(QDir(QString::fromStdString(dir)).filePath(QString::fromLatin1(name)))
        .toStdString();
}

// The image of a display page goes into the program directory; when that cannot take it (read-only
// installation, no such directory) into the fallback directory, so the report still carries it.
// The path is the last one tried; `saved` says whether the image is there, `why` why not.
std::string SavePageImage(QWidget* page, const std::string& programDir, const char* name, bool& saved,
                          std::string& why) {
    std::string path = JoinPath(programDir, name);
    std::string error;
    if (SavePanelDisplayToFile(page, path, &error) == 0) {
        saved = true;
        return path;
    }
    // Records the first failure; it matters to the caller only when the fallback fails too.
    why = path + ": " + error;
    const std::string fallback = ScreenImageFallbackDir();
    // The result of mkpath is not checked; a directory that cannot be made shows up as the second
    // save failing.
    QDir().mkpath(QString::fromStdString(fallback));
    path = JoinPath(fallback, name);
    saved = SavePanelDisplayToFile(page, path, &error) == 0;
    if (!saved) {
        why += "; " + path + ": " + error;
        qWarning("vantorel: cannot save the screen image: %s", why.c_str());
    }
    return path;
}

void PageBlock(station::Station& st, int report, QWidget* page, const char* pageName, const char* imageFile,
               int firstSlot) {
    core::SharedState& s = st.s();
    Report_AppendLine(report, std::string("Screenshot of ") + pageName + ":");
    Report_NewLine(report);
    bool saved = false;
    std::string why;
    // file_name gets the last path tried, even when no image was saved there.
    s.file_name = SavePageImage(page, s.proj_dir, imageFile, saved, why);
    // A picture that could not be saved is said to be missing: a file of that name left from an
    // earlier printout shows another moment and must not stand in for it.
    if (!saved || Report_AppendImageFile(report, s.file_name, pageName) != 0) {
        const std::string reason =
            saved ? s.file_name + " cannot be read again" : "it could not be saved (" + why + ")";
        Report_AppendLine(report, std::string("The picture of ") + pageName + " is missing: " + reason + ".");
    }
    Report_NewLine(report);
    Report_AppendLine(report, "Corresponding Files are:");
    // The four slots of the page, starting at firstSlot; only slots whose enableSensor is exactly
    // 1 are listed.
    for (int n = firstSlot; n < firstSlot + 4; ++n) {
        if (s.slot[n].enableSensor == 1) {
            Report_AppendLine(report, s.slot[n].recordFileNameSens);
        }
    }
}

// The same four-slot group as PageBlock; this decides whether a page's block is printed at all.
bool AnyEnabled(const core::SharedState& s, int firstSlot) {
    for (int n = firstSlot; n < firstSlot + 4; ++n) {
        if (s.slot[n].enableSensor == 1) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ScreenImageFallbackDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location, the system temporary directory is used instead.
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    return QDir::toNativeSeparators(base + QStringLiteral("/vantorel")).toStdString();
}

// A null printer makes ReportEnd show the print dialog.
void PrintConfFile(station::Station& st) {
    PrintConfFile(st, nullptr);
}

void PrintData(station::Station& st, const DataPrintSource& source) {
    PrintData(st, source, nullptr);
}

void PrintConfFile(station::Station& st, const PrinterChoice* printer) {
    core::SharedState& s = st.s();
    core::FileSelectRequest request;
    request.defaultDirectory = s.proj_dir;
    // The dialog opens on the startup file in the project directory and offers only .cfg files.
    request.defaultFileName = core::kStartupFile;
    request.fileTypes = "*.cfg";
    request.title = core::kStartupFile;
    request.restrictExtension = true;
    request.allowCancel = true;
    request.allowMakeDirectory = true;
    const core::FileChoice choice = st.ui().SelectFile(request);
    // A result below 1 (cancelled or failed) prints nothing and only warns.
    if (choice.result < 1) {
        st.ui().Message("ATTENTION!", kNoFileSelected);
        return;
    }
    s.file_name = choice.path;

    int report = 0;
    // This fails when there is no graphical application, and nothing is printed then.
    if (Report_New(&report) < 0) {
        st.ui().Message("ERROR", kReportsFailed);
        return;
    }
    ReportHead(report, "Configuration Data", 10.0);
    Report_AppendLine(report, "Configuration Data of the file:");
    Report_AppendLine(report, s.file_name);
    Report_NewLine(report);
    Report_AppendFile(report, s.file_name);
    ReportEnd(st, report, printer);
}

void PrintData(station::Station& st, const DataPrintSource& source, const PrinterChoice* printer) {
    core::SharedState& s = st.s();
    int report = 0;
    if (Report_New(&report) < 0) {
        st.ui().Message("ERROR", kReportsFailed);
        return;
    }
    ReportHead(report, "Monitoring Data", 12.0);
    // Parameters 1 to 10 are printed in order, each only when its check box is on (exactly 1).
    for (int p = 1; p <= 10; ++p) {
        if (source.parameterEnabled[p] != 1) {
            continue;
        }
        Report_AppendText(report, "Parameter " + std::to_string(p) + ":\t");
        // Only parameters 6 to 10 carry a label, cut to kLabelMax characters.
        if (p >= 6) {
            Report_AppendText(report, core::Bounded(source.parameterLabel[p], kLabelMax) + " = ");
        }
        Report_AppendLine(report, s.prodParaBuf[p]);
    }
    Report_NewLine(report);
    Report_NewLine(report);

    const bool page1 = AnyEnabled(s, 1);
    // Page2's block starts on a new page only when page1's block came before it, so there is no
    // blank first page.
    if (page1) {
        PageBlock(st, report, source.page1, "Page1", core::kPage1Image, 1);
    }
    if (AnyEnabled(s, 5)) {
        if (page1) {
            Report_NewPage(report);
        }
        PageBlock(st, report, source.page2, "Page2", core::kPage2Image, 5);
    }
    ReportEnd(st, report, printer);
}

}  // namespace vantorel::print
