/*
 * Builds the printed review report (title, file list, run log header lines, the chart as a
 * picture, then a block of statistics per row) and sends it to the chosen printer. The chart is
 * drawn through the printout's paint callback into a PNG in a temporary directory that the report
 * then reads; the directory lives until the function returns, after printing is done.
 */
#include "review_ui/review_printout.h"

#include <QTemporaryDir>

#include "print/report.h"

namespace vantorel::review_ui {

namespace {

// The chart's picture for the page: wide enough to stay sharp at the page's width.
constexpr int kChartWidth = 1800;
constexpr int kChartHeight = 1000;

}  // namespace

int PrintReview(const ReviewPrintout& printout, const print::PrinterChoice& printer, std::string& error) {
    using namespace print;
    int report = 0;
    // A negative start result means there is no report, so nothing else is called and kReportNoGui
    // is returned.
    if (Report_New(&report) < 0) {
        error = "the report could not be started (no graphical application)";
        return kReportNoGui;
    }
    // The footer texts are placeholders that the report facility fills in on each page.
    Report_SetReportAttribute(report, kReportFooterLeft, "<shortdate>");
    Report_SetReportAttribute(report, kReportFooterRight, "<pagenofm>");
    Report_SetTextAttribute(report, kTextFontName, std::string("Arial"));
    Report_SetTextAttribute(report, kTextFontSize, 16.0);
    Report_SetTextAttribute(report, kTextBold, 1);
    Report_AppendLine(report, "Review of recorded files");
    Report_SetTextAttribute(report, kTextBold, 0);
    Report_SetTextAttribute(report, kTextFontSize, 10.0);
    Report_NewLine(report);
    Report_AppendLine(report, "Files:");
    for (const std::string& file : printout.files) {
        Report_AppendLine(report, file);
    }
    if (!printout.logHeader.empty()) {
        Report_NewLine(report);
        Report_AppendLine(report, "Run log:");
        for (const std::string& line : printout.logHeader) {
            Report_AppendLine(report, line);
        }
    }
    Report_NewLine(report);

    int result = 0;
    QTemporaryDir dir;
    const std::string picture =
        dir.isValid() ? dir.filePath(QStringLiteral("chart.png")).toStdString() : std::string();
    const std::string failure = picture.empty()
                                    ? std::string("no temporary directory for the chart's picture")
                                    : ExportChartImage(picture, QSize(kChartWidth, kChartHeight),
                                                       QStringLiteral("chart"), printout.chart);
    // A failure shows in the report as a line instead of the picture: the export's own message, or
    // that the written file could not be read.
    if (failure.empty() && Report_AppendImageFile(report, picture, "chart") == 0) {
        Report_NewLine(report);
    } else {
        Report_AppendLine(
            report, "The chart is missing: " + (failure.empty() ? picture + " could not be read" : failure));
    }
    Report_NewLine(report);
    Report_SetTextAttribute(report, kTextBold, 1);
    Report_AppendLine(report, "Statistics of " + printout.selection.toStdString());
    Report_SetTextAttribute(report, kTextBold, 0);
    const QStringList header = StatsHeader();
    for (const StatsRow& row : printout.stats) {
        Report_NewLine(report);
        Report_AppendLine(report, row.name.toStdString());
        const QStringList fields = StatsFields(row.stats);
        for (int i = 0; i < fields.size(); ++i) {
            // The header's first entry is skipped; field i lines up with header entry i + 1, and
            // empty fields print as a dash.
            Report_AppendLine(report, "    " + header[i + 1].toStdString() + ":\t" +
                                          (fields[i].isEmpty() ? std::string("-") : fields[i].toStdString()));
        }
    }
    result = Report_Print(report, printer);
    if (result != 0) {
        error = Report_LastPrintError();
    }
    // The report is discarded whether printing succeeded or not.
    Report_Discard(report);
    return result;
}

}  // namespace vantorel::review_ui
