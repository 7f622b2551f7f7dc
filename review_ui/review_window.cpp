/*
 * The review application's main window: it owns the ReviewDocument, the chart widget and the side
 * panel, and keeps them in step. Opening files, entering a band and the toolbar choices all end in
 * Rebuild, which refills the column list and hands the chart a new scene; the chart's viewChanged
 * and cursorsChanged signals then drive the cursor text and the statistics table. The selection
 * used by the statistics, the CSV export and the printout is the span between the two cursors when
 * both are set, else the span on view. Public setters let the same steps be driven without the
 * menus.
 */
#include "review_ui/review_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "review/csv_export.h"
#include "review_ui/chart_export.h"
#include "review_ui/review_printout.h"

namespace vantorel::review_ui {

namespace {

const char* const kFileFilter = "Output files (*)";

// Paths and texts from the document are in the local 8-bit encoding, matching the toLocal8Bit
// conversions going the other way.
QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

// A number typed with a decimal point or a decimal comma.
std::optional<double> TypedNumber(const QString& text) {
    // "1,5" and " 1.5 " both give 1.5; infinities and NaN count as no number.
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString OriginText(review::BandOrigin origin) {
    switch (origin) {
        case review::BandOrigin::RunLog:
            return QStringLiteral("run log");
        case review::BandOrigin::Given:
            return QStringLiteral("typed in");
        case review::BandOrigin::Configuration:
            return QStringLiteral("configuration file");
        case review::BandOrigin::None:
            break;
    }
    // Reached for None and for any value not listed above.
    return QStringLiteral("none");
}

}  // namespace

ReviewWindow::ReviewWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vantorel Review"));
    m_chart = new ChartWidget;
    m_cursorText = new QLabel;
    m_cursorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cursorText->setAccessibleName(QStringLiteral("Cursors"));
    // Room for both cursors and their difference, so the chart does not jump as they are set.
    m_cursorText->setMinimumHeight(m_cursorText->fontMetrics().lineSpacing() * 3 + 4);
    m_cursorText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_selectionText = new QLabel;
    m_selectionText->setAccessibleName(QStringLiteral("Selection"));

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_chart, 1);
    leftLayout->addWidget(m_cursorText);
    leftLayout->addWidget(m_selectionText);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(BuildSidePanel());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({1000, 520});
    setCentralWidget(splitter);

    auto* bar = addToolBar(QStringLiteral("Chart"));
    bar->setMovable(false);
    m_column = new QComboBox;
    m_column->setAccessibleName(QStringLiteral("Column"));
    m_axis = new QComboBox;
    m_axis->setAccessibleName(QStringLiteral("Time axis"));
    m_axis->addItems(
        {QStringLiteral("Time (readings of a second spread)"), QStringLiteral("Reading number")});
    m_arrangement = new QComboBox;
    m_arrangement->setAccessibleName(QStringLiteral("Files"));
    m_arrangement->addItems({QStringLiteral("Overlaid"), QStringLiteral("Side by side (one plot each)"),
                             QStringLiteral("One after the other")});
    bar->addWidget(new QLabel(QStringLiteral(" Column ")));
    bar->addWidget(m_column);
    bar->addWidget(new QLabel(QStringLiteral("  Axis ")));
    bar->addWidget(m_axis);
    bar->addWidget(new QLabel(QStringLiteral("  Files ")));
    bar->addWidget(m_arrangement);
    connect(m_column, &QComboBox::currentTextChanged, this, [this] { Rebuild(); });
    connect(m_axis, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    // activated fires only on a pick by the user, so this marks the user's choice and OpenFiles
    // stops choosing a default; setting the index from code does not mark it.
    connect(m_arrangement, &QComboBox::activated, this, [this] { m_arrangementChosen = true; });
    connect(m_arrangement, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });

    BuildMenus();
    // Zooming and panning come as fast as the pointer moves; the statistics of what is on view
    // follow at most every kStatisticsMs, so the chart's frames do not wait for them.
    m_statisticsTimer.setSingleShot(true);
    connect(&m_statisticsTimer, &QTimer::timeout, this, [this] { ShowStatistics(); });
    connect(m_chart, &ChartWidget::viewChanged, this, [this] {
        // While the timer runs, further view changes are dropped: its timeout reads the latest
        // view anyway.
        if (m_statisticsTimer.isActive()) {
            return;
        }
        // Before the first run the clock is invalid and counts as due, so the first change shows
        // statistics at once; otherwise the timer waits out the rest of kStatisticsMs since the
        // last run.
        const qint64 since = m_sinceStatistics.isValid() ? m_sinceStatistics.elapsed() : kStatisticsMs;
        if (since >= kStatisticsMs) {
            ShowStatistics();
        } else {
            m_statisticsTimer.start(static_cast<int>(kStatisticsMs - since));
        }
    });
    connect(m_chart, &ChartWidget::cursorsChanged, this, [this] {
        // Cursor changes are shown at once, since they change the selected range.
        ShowCursors();
        ShowStatistics();
    });
    statusBar()->showMessage(
        QStringLiteral("Wheel: zoom, drag: zoom to a box, middle drag: pan, click / right "
                       "click: cursors 1 and 2, Home: all, Ctrl+C: copy the statistics"));
    resize(1280, 780);
    // Runs once with no files, so the column list and the chart start from a scene built from the
    // empty document.
    Rebuild();
    m_chart->setFocus();
}

void ReviewWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open…"), QKeySequence::Open, this, [this] { OpenDialog(); });
    file->addAction(QStringLiteral("Export &CSV…"), this, [this] { ExportCsvDialog(); });
    file->addAction(QStringLiteral("Export &Picture…"), this, [this] { ExportImageDialog(); });
    file->addAction(QStringLiteral("&Print…"), QKeySequence::Print, this, [this] { PrintDialog(); });
    file->addSeparator();
    file->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, this, [this] { close(); });
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* copy = edit->addAction(QStringLiteral("&Copy Statistics"), this, [this] { CopyStatistics(); });
    copy->setShortcut(QKeySequence::Copy);
    // A window-wide shortcut, so Ctrl+C copies the statistics wherever the focus is in the window.
    copy->setShortcutContext(Qt::WindowShortcut);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("&All Readings"), this, [this] { m_chart->ShowAll(); });
    view->addAction(QStringLiteral("&Remove Cursors"), this, [this] {
        // Two calls, so the cursor text and the statistics are refreshed twice.
        m_chart->SetCursor(0, std::nullopt);
        m_chart->SetCursor(1, std::nullopt);
    });
}

QWidget* ReviewWindow::BuildSidePanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 0, 0);

    auto* filesBox = new QGroupBox(QStringLiteral("Files"));
    auto* filesLayout = new QVBoxLayout(filesBox);
    m_files = new QTreeWidget;
    m_files->setAccessibleName(QStringLiteral("Files"));
    m_files->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Sensor"), QStringLiteral("Readings"),
                              QStringLiteral("Band"), QStringLiteral("From")});
    m_files->setRootIsDecorated(false);
    filesLayout->addWidget(m_files);
    layout->addWidget(filesBox, 1);

    auto* bandBox = new QGroupBox(QStringLiteral("Band of files without a run log"));
    auto* bandLayout = new QFormLayout(bandBox);
    m_setValue = new QLineEdit;
    m_setValue->setAccessibleName(QStringLiteral("Set value"));
    m_tolerance = new QLineEdit;
    m_tolerance->setAccessibleName(QStringLiteral("Tolerance"));
    bandLayout->addRow(QStringLiteral("Set value"), m_setValue);
    bandLayout->addRow(QStringLiteral("Tolerance"), m_tolerance);
    auto* buttons = new QHBoxLayout;
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    auto* fromConfig = new QPushButton(QStringLiteral("From Configuration File…"));
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    buttons->addWidget(apply);
    buttons->addWidget(fromConfig);
    buttons->addWidget(clear);
    bandLayout->addRow(buttons);
    m_bandText = new QLabel;
    m_bandText->setWordWrap(true);
    bandLayout->addRow(m_bandText);
    connect(apply, &QPushButton::clicked, this, [this] { ApplyTypedBand(); });
    connect(m_setValue, &QLineEdit::returnPressed, this, [this] { ApplyTypedBand(); });
    connect(m_tolerance, &QLineEdit::returnPressed, this, [this] { ApplyTypedBand(); });
    connect(fromConfig, &QPushButton::clicked, this, [this] { ConfigurationDialog(); });
    // Clear drops both the typed band and the configuration file, leaving only the run logs'
    // bands.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_setValue->clear();
        m_tolerance->clear();
        m_document.SetGivenBand(std::nullopt);
        m_document.ClearConfiguration();
        Rebuild();
    });
    layout->addWidget(bandBox);

    auto* statsBox = new QGroupBox(QStringLiteral("Statistics of the selection (Ctrl+C copies)"));
    auto* statsLayout = new QVBoxLayout(statsBox);
    m_stats = new QTableWidget;
    m_stats->setAccessibleName(QStringLiteral("Statistics"));
    m_stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stats->verticalHeader()->setVisible(true);
    statsLayout->addWidget(m_stats);
    layout->addWidget(statsBox, 4);

    auto* problemsBox = new QGroupBox(QStringLiteral("Problems"));
    auto* problemsLayout = new QVBoxLayout(problemsBox);
    m_problems = new QListWidget;
    m_problems->setAccessibleName(QStringLiteral("Problems"));
    problemsLayout->addWidget(m_problems);
    layout->addWidget(problemsBox, 1);
    return panel;
}

bool ReviewWindow::OpenFiles(const std::vector<std::string>& paths, bool quiet) {
    // Problems before this count came from earlier opens; only the new ones are reported below.
    const std::size_t before = m_document.Problems().size();
    const bool allRead = m_document.Open(paths);
    if (!m_arrangementChosen && m_document.Files().size() > 1) {
        // The blocker keeps the default arrangement from rebuilding before the files are listed;
        // Rebuild follows below. A default is chosen only when the user has not picked one and
        // several files are open.
        const QSignalBlocker block(m_arrangement);
        m_arrangement->setCurrentIndex(static_cast<int>(DefaultArrangement(m_document)));
    }
    ShowFiles();
    ShowProblems();
    Rebuild();
    if (!allRead && !quiet) {
        QStringList lines;
        for (std::size_t i = before; i < m_document.Problems().size(); ++i) {
            if (m_document.Problems()[i].line == 0) {
                lines << Local(review::ProblemText(m_document.Problems()[i]));
            }
        }
        QMessageBox::warning(this, QStringLiteral("Open"), lines.join('\n'));
    }
    return allRead;
}

void ReviewWindow::SetGivenBand(std::optional<review::Band> band) {
    m_document.SetGivenBand(band);
    // Clearing the band leaves the text fields as they were.
    if (band) {
        m_setValue->setText(QString::number(band->setValue));
        m_tolerance->setText(QString::number(band->tolerance));
    }
    ShowFiles();
    Rebuild();
}

std::string ReviewWindow::SetConfiguration(const std::string& path) {
    const std::string failure = m_document.SetConfiguration(path);
    ShowFiles();
    Rebuild();
    return failure;
}

void ReviewWindow::SetColumn(const QString& column) {
    // Goes through the combo box's signal, so a change of column rebuilds the chart.
    m_column->setCurrentText(column);
}

void ReviewWindow::SetAxis(review::TimeAxis axis) {
    m_axis->setCurrentIndex(axis == review::TimeAxis::SpreadSeconds ? 0 : 1);
}

void ReviewWindow::SetArrangement(Arrangement arrangement) {
    // Marked as chosen, so later opens keep it.
    m_arrangementChosen = true;
    m_arrangement->setCurrentIndex(static_cast<int>(arrangement));
}

void ReviewWindow::Rebuild() {
    // The column list follows the files; the choice stays while a file holds it.
    const QString chosen = m_column->currentText();
    QStringList columns;
    for (const std::string& name : m_document.ColumnNames()) {
        columns << Local(name);
    }
    {
        // Blocked so that refilling the list does not call Rebuild from inside itself.
        const QSignalBlocker block(m_column);
        m_column->clear();
        m_column->addItems(columns);
        const int keep = columns.indexOf(chosen);
        // Keeps the previous column if a file still has it, else "GF", else the first: indexOf
        // gives -1 when absent and the max turns that into 0.
        m_column->setCurrentIndex(
            keep >= 0 ? keep : std::max<int>(0, static_cast<int>(columns.indexOf(QStringLiteral("GF")))));
    }
    const review::TimeAxis axis =
        m_axis->currentIndex() == 1 ? review::TimeAxis::ReadingNumber : review::TimeAxis::SpreadSeconds;
    m_chart->SetScene(BuildScene(m_document, m_column->currentText().toLocal8Bit().toStdString(), axis,
                                 static_cast<Arrangement>(std::max(0, m_arrangement->currentIndex()))));
    ShowFiles();
}

void ReviewWindow::ShowFiles() {
    m_files->clear();
    for (const LoadedFile& f : m_document.Files()) {
        auto* item = new QTreeWidgetItem(m_files);
        item->setText(0, QFileInfo(Local(f.file.path)).fileName());
        item->setToolTip(0, Local(f.file.path));
        item->setText(1, Local(f.file.sensorName));
        item->setText(2, QString::number(f.file.Size()));
        // Shows the last band of the file's track, marked when the track changed.
        if (const auto band = f.bands.track.Last()) {
            const stats::Band limits = band->Limits();
            item->setText(3, QStringLiteral("%1 .. %2%3")
                                 .arg(limits.lower, 0, 'f', 4)
                                 .arg(limits.upper, 0, 'f', 4)
                                 .arg(f.bands.track.Changes() ? QStringLiteral(" (changed)") : QString()));
        }
        item->setText(4, OriginText(f.bands.origin));
    }
    for (int c = 0; c < m_files->columnCount(); ++c) {
        m_files->resizeColumnToContents(c);
    }
    QString text;
    if (m_document.GivenBand()) {
        const stats::Band limits = m_document.GivenBand()->Limits();
        text =
            QStringLiteral("Typed in: %1 .. %2. ").arg(limits.lower, 0, 'f', 4).arg(limits.upper, 0, 'f', 4);
    }
    if (!m_document.ConfigurationPath().empty()) {
        text += QStringLiteral("Configuration file: %1.").arg(Local(m_document.ConfigurationPath()));
    }
    m_bandText->setText(text);
}

void ReviewWindow::ShowProblems() {
    m_problems->clear();
    for (const review::Problem& problem : m_document.Problems()) {
        m_problems->addItem(Local(review::ProblemText(problem)));
    }
    // The "None" line appears only when files are loaded and nothing was reported.
    if (m_document.Problems().empty() && !m_document.Files().empty()) {
        m_problems->addItem(QStringLiteral("None: every line of the files was read."));
    }
}

std::pair<double, double> ReviewWindow::SelectedRange() const {
    const auto& a = m_chart->Cursor(0);
    const auto& b = m_chart->Cursor(1);
    const ChartScene& scene = m_chart->Scene();
    // With one cursor or none the range is the one on view.
    if (a && b) {
        const double xa =
            scene.traces[static_cast<std::size_t>(a->trace)].x[static_cast<std::size_t>(a->index)];
        const double xb =
            scene.traces[static_cast<std::size_t>(b->trace)].x[static_cast<std::size_t>(b->index)];
        // Ordered low to high whichever cursor is earlier.
        return {std::min(xa, xb), std::max(xa, xb)};
    }
    return {m_chart->View().x0, m_chart->View().x1};
}

QString ReviewWindow::SelectionText() const {
    const auto [x0, x1] = SelectedRange();
    const review::TimeAxis axis = m_chart->Scene().axis;
    const QString what = m_chart->Cursor(0) && m_chart->Cursor(1)
                             ? QStringLiteral("the readings between the cursors")
                             : QStringLiteral("the readings on view");
    return what + QStringLiteral(", %1 to %2").arg(AxisText(axis, x0, true), AxisText(axis, x1, true));
}

std::vector<StatsRow> ReviewWindow::Statistics() const {
    const auto [x0, x1] = SelectedRange();
    return SelectionStatistics(m_chart->Scene(), m_document, x0, x1);
}

void ReviewWindow::ShowStatistics() {
    // Stopping the timer and restarting the clock here means a queued timeout does not run again
    // and the throttle counts from this run.
    m_statisticsTimer.stop();
    m_sinceStatistics.start();
    const std::vector<StatsRow> rows = Statistics();
    const QStringList header = StatsHeader();
    m_stats->clear();
    // Transposed: one column per statistics row, one table row per field; the header's first entry
    // is left out, as in the printout.
    m_stats->setColumnCount(static_cast<int>(rows.size()));
    m_stats->setRowCount(static_cast<int>(header.size()) - 1);
    m_stats->setVerticalHeaderLabels(header.mid(1));
    QStringList names;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        names << QFileInfo(rows[r].name).fileName();
        const QStringList fields = StatsFields(rows[r].stats);
        for (int i = 0; i < fields.size(); ++i) {
            auto* item = new QTableWidgetItem(fields[i]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_stats->setItem(i, static_cast<int>(r), item);
        }
    }
    m_stats->setHorizontalHeaderLabels(names);
    m_stats->resizeColumnsToContents();
    m_selectionText->setText(QStringLiteral("Statistics of ") + SelectionText());
}

void ReviewWindow::ShowCursors() {
    const ChartScene& scene = m_chart->Scene();
    QStringList parts;
    const std::optional<ChartCursor> cursors[2] = {m_chart->Cursor(0), m_chart->Cursor(1)};
    for (int c = 0; c < 2; ++c) {
        if (!cursors[c]) {
            continue;
        }
        const ChartTraceData& trace = scene.traces[static_cast<std::size_t>(cursors[c]->trace)];
        const review::RecordedFile& file = m_document.Files()[static_cast<std::size_t>(trace.file)].file;
        // The cursor's index is used both in the trace and in the file's times; it is shown
        // counting from 1.
        const auto i = static_cast<std::size_t>(cursors[c]->index);
        parts << QStringLiteral("Cursor %1: %2 reading %3, %4, %5 %6")
                     .arg(c + 1)
                     .arg(trace.label)
                     .arg(i + 1)
                     .arg(QString::fromStdString(review::IsoText(file.seconds[i])).replace('T', ' '))
                     .arg(scene.yLabel)
                     .arg(trace.y[i], 0, 'f', 6);
    }
    if (cursors[0] && cursors[1]) {
        const ChartTraceData& ta = scene.traces[static_cast<std::size_t>(cursors[0]->trace)];
        const ChartTraceData& tb = scene.traces[static_cast<std::size_t>(cursors[1]->trace)];
        const auto ia = static_cast<std::size_t>(cursors[0]->index);
        const auto ib = static_cast<std::size_t>(cursors[1]->index);
        const review::RecordedFile& fa = m_document.Files()[static_cast<std::size_t>(ta.file)].file;
        const review::RecordedFile& fb = m_document.Files()[static_cast<std::size_t>(tb.file)].file;
        // Differences are cursor 2 minus cursor 1: seconds from the files' times, readings only
        // when both lie in the same file, then the value.
        QString difference = QStringLiteral("Cursor 2 - cursor 1: %1 s").arg(fb.seconds[ib] - fa.seconds[ia]);
        if (ta.file == tb.file) {
            difference +=
                QStringLiteral(", %1 readings").arg(static_cast<long long>(ib) - static_cast<long long>(ia));
        }
        difference += QStringLiteral(", %1 %2").arg(scene.yLabel).arg(tb.y[ib] - ta.y[ia], 0, 'f', 6);
        parts << difference;
    }
    m_cursorText->setText(
        parts.isEmpty()
            ? QStringLiteral("No cursors: click a reading for cursor 1, right click for cursor 2.")
            : parts.join('\n'));
}

void ReviewWindow::CopyStatistics() {
    // A statistics update held back by the throttle is run first.
    if (StatisticsPending()) {
        ShowStatistics();  // what is copied is what is shown
    }
    QApplication::clipboard()->setText(StatsText(Statistics()));
    statusBar()->showMessage(QStringLiteral("Statistics of %1 copied.").arg(SelectionText()), 5000);
}

std::string ReviewWindow::ExportCsv(const std::string& path) const {
    const auto [x0, x1] = SelectedRange();
    const std::vector<review::ExportPart> parts = SelectedParts(m_chart->Scene(), m_document, x0, x1);
    // The flag is true when more than one part is written.
    return review::ExportCsv(path, parts, parts.size() > 1);
}

std::string ReviewWindow::ExportImage(const std::string& path, QSize size) {
    return ExportChartImage(path, size, m_chart->Scene().title,
                            [this](QPainter& painter, const QRect& area) { m_chart->Render(painter, area); });
}

int ReviewWindow::Print(const print::PrinterChoice& printer, std::string& error) {
    ReviewPrintout printout;
    for (const LoadedFile& f : m_document.Files()) {
        printout.files.push_back(f.file.path);
    }
    std::set<std::string> logs;
    for (const LoadedFile& f : m_document.Files()) {
        // Several files can share a run log; the set of paths writes each log's header once.
        if (f.log && logs.insert(f.log->path).second) {
            printout.logHeader.push_back(f.log->path + ":");
            printout.logHeader.insert(printout.logHeader.end(), f.log->headerLines.begin(),
                                      f.log->headerLines.end());
        }
    }
    printout.selection = SelectionText();
    printout.stats = Statistics();
    // The callback draws the chart as it is when the printout is made.
    printout.chart = [this](QPainter& painter, const QRect& area) { m_chart->Render(painter, area); };
    return PrintReview(printout, printer, error);
}

QString ReviewWindow::OpenedSummary() const {
    QString text;
    for (const LoadedFile& f : m_document.Files()) {
        std::size_t problems = 0;
        for (const review::Problem& p : m_document.Problems()) {
            // Problems are matched to the file by its path.
            problems += p.file == f.file.path ? 1 : 0;
        }
        text += Local(f.file.path) + QStringLiteral("\t%1\t%2\n").arg(f.file.Size()).arg(problems);
    }
    return text;
}

void ReviewWindow::OpenDialog() {
    const QStringList names = QFileDialog::getOpenFileNames(this, QStringLiteral("Open Output Files"),
                                                            m_lastDir, QString::fromLatin1(kFileFilter));
    if (names.isEmpty()) {
        return;
    }
    // The folder of the first chosen file becomes the start folder of later dialogs.
    m_lastDir = QFileInfo(names.front()).absolutePath();
    std::vector<std::string> paths;
    for (const QString& name : names) {
        paths.push_back(name.toLocal8Bit().toStdString());
    }
    OpenFiles(paths);
}

void ReviewWindow::ExportCsvDialog() {
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export the Selection as CSV"),
                                                      m_lastDir, QStringLiteral("CSV files (*.csv)"));
    if (name.isEmpty()) {
        return;
    }
    const std::string failure = ExportCsv(name.toLocal8Bit().toStdString());
    if (!failure.empty()) {
        QMessageBox::warning(this, QStringLiteral("Export CSV"), Local(failure));
    } else {
        statusBar()->showMessage(QStringLiteral("%1 written.").arg(name), 5000);
    }
}

void ReviewWindow::ExportImageDialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Export the Chart"));
    auto* form = new QFormLayout(&dialog);
    auto* path = new QLineEdit(
        QDir(m_lastDir.isEmpty() ? QDir::currentPath() : m_lastDir).filePath(QStringLiteral("chart.png")));
    auto* browse = new QPushButton(QStringLiteral("Choose…"));
    auto* row = new QHBoxLayout;
    row->addWidget(path, 1);
    row->addWidget(browse);
    auto* width = new QSpinBox;
    auto* height = new QSpinBox;
    for (QSpinBox* box : {width, height}) {
        box->setRange(100, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    // The size defaults to the chart's size on screen, within 100 to 20000 px.
    width->setValue(m_chart->width());
    height->setValue(m_chart->height());
    form->addRow(QStringLiteral("File (.png, .svg, .pdf)"), row);
    form->addRow(QStringLiteral("Width"), width);
    form->addRow(QStringLiteral("Height"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Capturing by reference holds up because exec blocks until the dialog closes within this
    // function.
    connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString name =
            QFileDialog::getSaveFileName(&dialog, QStringLiteral("Export the Chart"), path->text(),
                                         QStringLiteral("Pictures (*.png *.svg *.pdf)"));
        if (!name.isEmpty()) {
            path->setText(name);
        }
    });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::string failure =
        ExportImage(path->text().toLocal8Bit().toStdString(), QSize(width->value(), height->value()));
    if (!failure.empty()) {
        QMessageBox::warning(this, QStringLiteral("Export the Chart"), Local(failure));
    } else {
        // The start folder follows only a successful export.
        m_lastDir = QFileInfo(path->text()).absolutePath();
        statusBar()->showMessage(QStringLiteral("%1 written.").arg(path->text()), 5000);
    }
}

void ReviewWindow::PrintDialog() {
    print::PrinterChoice choice;
    print::SelectPrinter(choice);
    // An empty choice means the printer selection was cancelled.
    if (choice.Empty()) {
        return;
    }
    std::string error;
    if (Print(choice, error) == 0) {
        QMessageBox::information(this, QStringLiteral("Print"), QStringLiteral("Print successful!"));
    } else {
        QMessageBox::warning(this, QStringLiteral("Print"), QStringLiteral("Print error: ") + Local(error));
    }
}

void ReviewWindow::ApplyTypedBand() {
    const auto set = TypedNumber(m_setValue->text());
    const auto tolerance = TypedNumber(m_tolerance->text());
    // Empty fields count as no number, so both must be filled; a negative tolerance is refused.
    if (!set || !tolerance || *tolerance < 0) {
        QMessageBox::warning(
            this, QStringLiteral("Band"),
            QStringLiteral("The set value and the tolerance are numbers, the tolerance not below 0."));
        return;
    }
    // SetGivenBand also writes the parsed numbers back into the fields, so "1,5" shows as 1.5.
    SetGivenBand(review::Band{*set, *tolerance});
}

void ReviewWindow::ConfigurationDialog() {
    const QString name =
        QFileDialog::getOpenFileName(this, QStringLiteral("Band from a Configuration File"), m_lastDir,
                                     QStringLiteral("Configuration files (*.cfg)"));
    if (name.isEmpty()) {
        return;
    }
    const std::string failure = SetConfiguration(name.toLocal8Bit().toStdString());
    // A failed configuration keeps the one before; only the reason is shown.
    if (!failure.empty()) {
        QMessageBox::warning(this, QStringLiteral("Band"), Local(failure));
    }
}

}  // namespace vantorel::review_ui
