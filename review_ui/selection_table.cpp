/*
 * Works out the statistics and the export parts for a range on the chart's axis, and formats the
 * statistics as tab-separated text. Each trace in the scene names its file by index into the
 * document's files. SelectedParts and SelectionStatistics both pair that file with the readings
 * SelectAxisRange picks for the range. StatsHeader and StatsFields give matching columns, which
 * StatsText joins into lines.
 */
#include "review_ui/selection_table.h"

namespace vantorel::review_ui {

namespace {

// An absent value gives an empty string, so an undefined statistic leaves its field empty and the
// tab count stays the same; for example, 2.5 with 2 decimals gives "2.50".
QString Fixed(const std::optional<double>& value, int decimals) {
    return value ? QString::number(*value, 'f', decimals) : QString();
}

QString Time(const std::optional<review::LocalSeconds>& t) {
    return t ? QString::fromStdString(review::IsoText(*t)) : QString();
}

}  // namespace

std::vector<review::ExportPart> SelectedParts(const ChartScene& scene, const ReviewDocument& document,
                                              double x0, double x1) {
    std::vector<review::ExportPart> parts;
    for (const ChartTraceData& trace : scene.traces) {
        // trace.file is used unchecked as an index into Files(), so it must name a loaded file.
        parts.push_back(
            {&document.Files()[static_cast<std::size_t>(trace.file)].file, SelectAxisRange(trace, x0, x1)});
    }
    return parts;
}

std::vector<StatsRow> SelectionStatistics(const ChartScene& scene, const ReviewDocument& document, double x0,
                                          double x1) {
    std::vector<StatsRow> rows;
    std::vector<review::FileSelection> together;
    // The statistics column is looked up by the chart's y label, so the label must be the column's
    // name in each file.
    const std::string column = scene.yLabel.toStdString();
    for (const ChartTraceData& trace : scene.traces) {
        const LoadedFile& loaded = document.Files()[static_cast<std::size_t>(trace.file)];
        const review::Selection selection = SelectAxisRange(trace, x0, x1);
        rows.push_back(
            {QString::fromStdString(loaded.file.path),
             review::StatsOf(loaded.file, loaded.file.ColumnIndex(column), selection, loaded.bands.track)});
        // Each file's own band track goes with its selection, so the combined row judges every run
        // against its own band.
        together.push_back({&loaded.file, selection, loaded.bands.track});
    }
    // The combined row is added only for runs shown one after another. With a single trace it
    // would only repeat that trace's row.
    if (scene.arrangement == Arrangement::OneAfterAnother && together.size() > 1) {
        rows.push_back({QStringLiteral("together"), review::StatsOf(together, column)});
    }
    return rows;
}

QStringList StatsHeader() {
    // The order must match StatsFields, with "file" first for the row name that StatsText puts
    // ahead of the fields.
    return {QStringLiteral("file"),        QStringLiteral("count"), QStringLiteral("mean"),
            QStringLiteral("sd"),          QStringLiteral("min"),   QStringLiteral("max"),
            QStringLiteral("percent_out"), QStringLiteral("cp"),    QStringLiteral("cpk"),
            QStringLiteral("pp"),          QStringLiteral("ppk"),   QStringLiteral("first"),
            QStringLiteral("last")};
}

QStringList StatsFields(const review::SelectionStats& s) {
    return {QString::number(s.count),
            Fixed(s.mean, 6),
            Fixed(s.deviation, 6),
            Fixed(s.smallest, 6),
            Fixed(s.largest, 6),
            Fixed(s.percentOut, 2),
            Fixed(s.capability.cp, 3),
            Fixed(s.capability.cpk, 3),
            Fixed(s.capability.pp, 3),
            Fixed(s.capability.ppk, 3),
            Time(s.first),
            Time(s.last)};
}

QString StatsText(const std::vector<StatsRow>& rows) {
    // With no rows the text is just the header line, still ended by a line feed.
    QString text = StatsHeader().join('\t') + '\n';
    for (const StatsRow& row : rows) {
        text += row.name + '\t' + StatsFields(row.stats).join('\t') + '\n';
    }
    return text;
}

}  // namespace vantorel::review_ui
