// The review printout, through the station's report facility: the file names, the run log's header
// lines, the chart as shown and the statistics of the selection, with the date and "page n of m"
// on every page as the station's printouts have them.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "print/printer.h"
#include "review_ui/chart_export.h"
#include "review_ui/selection_table.h"

namespace vantorel::review_ui {

struct ReviewPrintout {
    std::vector<std::string> files;
    std::vector<std::string> logHeader;  // the run logs' header lines, as written
    QString selection;                   // which readings the statistics are of
    std::vector<StatsRow> stats;
    PaintChartFn chart;
};

// Prints on the queue or into the PDF the choice names. 0 when the pages were produced (and a queue
// took the job), else negative with the reason in `error`.
int PrintReview(const ReviewPrintout& printout, const print::PrinterChoice& printer, std::string& error);

}  // namespace vantorel::review_ui
