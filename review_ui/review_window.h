// The review window: the chart of the open files with its cursors, beside it the files with their
// band source, the band to type in or take from a configuration file, the statistics of what is
// selected (the range on view, or the readings between the two cursors) and every problem met
// while reading the files. Ctrl+C copies the statistics as text.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <string>
#include <vector>

#include "print/printer.h"
#include "review_ui/chart_scene.h"
#include "review_ui/chart_widget.h"
#include "review_ui/review_document.h"
#include "review_ui/selection_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QTreeWidget;

namespace vantorel::review_ui {

class ReviewWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit ReviewWindow(QWidget* parent = nullptr);

    // Opens more files; a problem of any is listed, and a file that gave no header is said in a
    // message as well unless `quiet`. False when one could not be opened or is not an output file.
    bool OpenFiles(const std::vector<std::string>& paths, bool quiet = false);
    void SetGivenBand(std::optional<review::Band> band);
    std::string SetConfiguration(const std::string& path);
    void SetColumn(const QString& column);
    void SetAxis(review::TimeAxis axis);
    void SetArrangement(Arrangement arrangement);

    // The selection: between the cursors when both are set, else the range on view.
    [[nodiscard]] std::pair<double, double> SelectedRange() const;
    [[nodiscard]] QString SelectionText() const;
    [[nodiscard]] std::vector<StatsRow> Statistics() const;
    void CopyStatistics();
    // The statistics shown follow the view at most this often while it moves.
    static constexpr qint64 kStatisticsMs = 100;
    [[nodiscard]] bool StatisticsPending() const { return m_statisticsTimer.isActive(); }

    [[nodiscard]] std::string ExportCsv(const std::string& path) const;
    [[nodiscard]] std::string ExportImage(const std::string& path, QSize size);
    int Print(const print::PrinterChoice& printer, std::string& error);

    // One line per open file: its path, its readings, its problems (tab-separated).
    [[nodiscard]] QString OpenedSummary() const;

    [[nodiscard]] ChartWidget& Chart() { return *m_chart; }
    [[nodiscard]] const ReviewDocument& Document() const { return m_document; }
    [[nodiscard]] QTableWidget& StatsTable() { return *m_stats; }
    [[nodiscard]] QLabel& CursorText() { return *m_cursorText; }
    [[nodiscard]] QListWidget& ProblemList() { return *m_problems; }

  private:
    void BuildMenus();
    QWidget* BuildSidePanel();
    void Rebuild();
    void ShowFiles();
    void ShowProblems();
    void ShowStatistics();
    void ShowCursors();
    void OpenDialog();
    void ExportCsvDialog();
    void ExportImageDialog();
    void PrintDialog();
    void ApplyTypedBand();
    void ConfigurationDialog();

    ReviewDocument m_document;
    ChartWidget* m_chart = nullptr;
    QLabel* m_cursorText = nullptr;
    QLabel* m_selectionText = nullptr;
    QComboBox* m_column = nullptr;
    QComboBox* m_axis = nullptr;
    QComboBox* m_arrangement = nullptr;
    QTreeWidget* m_files = nullptr;
    QLineEdit* m_setValue = nullptr;
    QLineEdit* m_tolerance = nullptr;
    QLabel* m_bandText = nullptr;
    QTableWidget* m_stats = nullptr;
    QListWidget* m_problems = nullptr;
    QTimer m_statisticsTimer;
    QElapsedTimer m_sinceStatistics;
    bool m_arrangementChosen = false;
    QString m_lastDir;
};

}  // namespace vantorel::review_ui
