// The statistics of what is selected in the chart (the readings between two axis values), one row
// per file and, for runs shown one after the other, one row for them together; and the same as
// text, in the layout of the command line's --stats, for the clipboard and the printout.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "review/csv_export.h"
#include "review/selection_stats.h"
#include "review_ui/chart_scene.h"
#include "review_ui/review_document.h"

namespace vantorel::review_ui {

struct StatsRow {
    QString name;  // the file's path, or "together" for runs one after the other
    review::SelectionStats stats;
};

// The readings of every trace between x0 and x1 (either order).
[[nodiscard]] std::vector<review::ExportPart> SelectedParts(const ChartScene& scene,
                                                            const ReviewDocument& document, double x0,
                                                            double x1);

[[nodiscard]] std::vector<StatsRow> SelectionStatistics(const ChartScene& scene,
                                                        const ReviewDocument& document, double x0, double x1);

// The column names of a row, then its fields: count, mean, sd, min, max, percent_out, cp, cpk, pp,
// ppk, first, last (6 decimals, percent 2, indices 3, empty where undefined).
[[nodiscard]] QStringList StatsHeader();
[[nodiscard]] QStringList StatsFields(const review::SelectionStats& stats);
// A header line, then one tab-separated line per row, each ended by a line feed.
[[nodiscard]] QString StatsText(const std::vector<StatsRow>& rows);

}  // namespace vantorel::review_ui
