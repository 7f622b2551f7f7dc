// The review window driven as a user drives it: clicks place the cursors on readings, the wheel,
// a dragged box, a middle drag and keys zoom and pan, Ctrl+C copies the statistics. What it shows
// is checked against the files' own bytes and against the review library's statistics of the
// same readings, picked out here independently of the chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include "core/event_wait.h"
#include "review/selection.h"
#include "review/selection_stats.h"
#include "review_ui/review_window.h"
#include "review_ui/selection_table.h"
#include "tests/review_ui/review_fixture.h"

using namespace vantorel;
using namespace vantorel::review_ui;
namespace vt = vantorel::testing;
using vantorel::testing::ClockText;
using vantorel::testing::TankAValue;

namespace {

class ReviewWindowTest : public ::testing::Test {
  protected:
    void Open(const std::vector<std::string>& paths) {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.OpenFiles(paths, true);
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        window.Chart().setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    ChartWidget& Chart() { return window.Chart(); }
    QRect Plot(int panel = 0) { return Chart().Plots()[static_cast<std::size_t>(panel)]; }
    // Where reading i of trace t is drawn.
    QPoint At(int t, std::size_t i) {
        const ChartTraceData& trace = Chart().Scene().traces[static_cast<std::size_t>(t)];
        const QRect plot = Plot();
        const auto [y0, y1] = Chart().View().y[0];
        const double y = plot.top() + plot.height() - (trace.y[i] - y0) * plot.height() / (y1 - y0);
        return QPoint(static_cast<int>(std::lround(PixelOfX(plot, Chart().View(), trace.x[i]))),
                      static_cast<int>(std::lround(y)));
    }
    // The statistics column the window shows for file `column`, once it has caught up with the view.
    QStringList Shown(int column) {
        EXPECT_TRUE(core::WaitUntil(core::Timer() + 5.0, [this] { return !window.StatisticsPending(); }));
        QStringList fields;
        for (int r = 0; r < window.StatsTable().rowCount(); ++r) {
            fields << window.StatsTable().item(r, column)->text();
        }
        return fields;
    }
    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent wheel(QPointF(at), QPointF(Chart().mapToGlobal(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Chart(), &wheel);
    }

    vt::ReviewFiles files;
    ReviewWindow window;
};

TEST_F(ReviewWindowTest, CursorsOnReadingsShowTheFileAndTheStatisticsBetweenThem) {
    Open({files.tankA});
    const vt::Expected expected = vt::ReadExpected(files.tankA);
    ASSERT_EQ(expected.file.Size(), static_cast<std::size_t>(vt::kTankAReadings));

    QTest::mouseClick(&Chart(), Qt::LeftButton, {}, At(0, 20));
    ASSERT_TRUE(Chart().Cursor(0));
    EXPECT_EQ(Chart().Cursor(0)->index, 20);
    QTest::mouseClick(&Chart(), Qt::RightButton, {}, At(0, 121));
    ASSERT_TRUE(Chart().Cursor(1));
    EXPECT_EQ(Chart().Cursor(1)->index, 121);
    const QString text = window.CursorText().text();
    // The time and value of each as the file holds them, and the difference.
    EXPECT_TRUE(text.contains(
        QStringLiteral("Cursor 1: Batch7_Tank A.dat reading 21, 2026-12-12 %1, GF %2")
            .arg(QString::fromStdString(ClockText(10)), QString::fromStdString(TankAValue(20)))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Cursor 2: Batch7_Tank A.dat reading 122, 2026-12-12 %1, GF %2")
            .arg(QString::fromStdString(ClockText(60)), QString::fromStdString(TankAValue(121)))))
        << text.toStdString();
    const double difference = std::stod(TankAValue(121)) - std::stod(TankAValue(20));
    EXPECT_TRUE(text.contains(
        QStringLiteral("Cursor 2 - cursor 1: 50 s, 101 readings, GF %1").arg(difference, 0, 'f', 6)))
        << text.toStdString();

    // Between the cursors: readings 20 to 121, judged by the run log's bands (the set value changed).
    const review::SelectionStats between = review::StatsOf(
        expected.file, 0, review::SelectIndices(expected.file, 20, 122), expected.bands.track);
    EXPECT_EQ(between.count, 102);
    EXPECT_EQ(Shown(0), StatsFields(between));

    // Ctrl+C: the same figures as text, header line first.
    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], StatsHeader().join('\t'));
    EXPECT_EQ(lines[1], QString::fromStdString(files.tankA) + '\t' + StatsFields(between).join('\t'));

    // Escape takes the cursors away: the statistics are of every reading on view again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Chart().Cursor(0) || Chart().Cursor(1));
    EXPECT_EQ(Shown(0), StatsFields(review::StatsOf(expected.file, 0, review::SelectAll(expected.file),
                                                    expected.bands.track)));
}

TEST_F(ReviewWindowTest, WheelBoxDragAndKeysZoomAndPanTheStatisticsFollow) {
    Open({files.tankA});
    const vt::Expected expected = vt::ReadExpected(files.tankA);
    const std::vector<double> axis = review::AxisValues(expected.file, review::TimeAxis::SpreadSeconds);
    const ChartView all = Chart().View();
    const QRect plot = Plot();
    // The readings on view, picked out by their axis values.
    const auto onView = [&] {
        std::size_t first = axis.size();
        std::size_t end = 0;
        for (std::size_t i = 0; i < axis.size(); ++i) {
            if (axis[i] >= Chart().View().x0 && axis[i] <= Chart().View().x1) {
                first = std::min(first, i);
                end = i + 1;
            }
        }
        return review::SelectIndices(expected.file, first, end);
    };

    // One notch of the wheel: the time under the pointer stays under it, the range shrinks by 1.25.
    const QPoint pointer(plot.left() + plot.width() / 3, plot.center().y());
    const double under = XAt(plot, all, pointer.x());
    Wheel(pointer, 120);
    EXPECT_NEAR(XAt(plot, Chart().View(), pointer.x()), under, 1e-6);
    EXPECT_NEAR(Chart().View().x1 - Chart().View().x0, (all.x1 - all.x0) / 1.25, 1e-6);
    EXPECT_EQ(Shown(0), StatsFields(review::StatsOf(expected.file, 0, onView(), expected.bands.track)));

    // A box dragged from reading 40 to reading 80: the view is that span of time and of values.
    const double perPixel = (Chart().View().x1 - Chart().View().x0) / plot.width();
    const QPoint from = At(0, 40) - QPoint(0, 30);
    const QPoint to = At(0, 80) + QPoint(0, 30);
    QTest::mousePress(&Chart(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&Chart(), (from + to) / 2);
    QTest::mouseMove(&Chart(), to);
    QTest::mouseRelease(&Chart(), Qt::LeftButton, {}, to);
    EXPECT_NEAR(Chart().View().x0, axis[40], perPixel);
    EXPECT_NEAR(Chart().View().x1, axis[80], perPixel);
    const review::Selection boxed = onView();
    ASSERT_EQ(boxed.size(), 1u);
    EXPECT_NEAR(static_cast<double>(boxed[0].begin), 40, 1);
    EXPECT_NEAR(static_cast<double>(boxed[0].end), 81, 1);
    EXPECT_EQ(Shown(0), StatsFields(review::StatsOf(expected.file, 0, boxed, expected.bands.track)));

    // A middle drag of 100 pixels to the left moves the view 100 pixels' worth later.
    const ChartView before = Chart().View();
    const double shift = 100 * (before.x1 - before.x0) / plot.width();
    QTest::mousePress(&Chart(), Qt::MiddleButton, {}, plot.center());
    QTest::mouseMove(&Chart(), plot.center() - QPoint(50, 0));
    QTest::mouseMove(&Chart(), plot.center() - QPoint(100, 0));
    QTest::mouseRelease(&Chart(), Qt::MiddleButton, {}, plot.center() - QPoint(100, 0));
    EXPECT_NEAR(Chart().View().x0, before.x0 + shift, 1e-6);
    EXPECT_NEAR(Chart().View().x1, before.x1 + shift, 1e-6);
    EXPECT_EQ(Chart().View().y, before.y);
    // The arrow keys pan a tenth; Home is everything again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_NEAR(Chart().View().x0, before.x0 + shift - 0.1 * (before.x1 - before.x0), 1e-6);
    // Zooming out stops at a day or a thousand times the run, before the axis leaves the calendar.
    for (int notch = 0; notch < 200; ++notch) {
        Wheel(pointer, -120);
    }
    EXPECT_LE(Chart().View().x1 - Chart().View().x0, 86400 * 1.25);
    EXPECT_GT(Chart().View().x1 - Chart().View().x0, 86400 / 1.25);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(Chart().View().x0, all.x0);
    EXPECT_EQ(Chart().View().x1, all.x1);
    EXPECT_EQ(Chart().View().y, all.y);
    EXPECT_EQ(Shown(0)[0], QString::number(vt::kTankAReadings));
}

TEST_F(ReviewWindowTest, OnTheReadingNumberAxisACursorIsAReadingNumber) {
    Open({files.tankA, files.tankB});
    // Two slots of one run: overlaid on one plot, each with its own statistics.
    ASSERT_EQ(Chart().Scene().panels.size(), 1u);
    ASSERT_EQ(window.StatsTable().columnCount(), 2);
    window.SetAxis(review::TimeAxis::ReadingNumber);
    EXPECT_EQ(Chart().Scene().traces[1].x.front(), 1.0);
    QTest::mouseClick(&Chart(), Qt::LeftButton, {}, At(1, 30));
    ASSERT_TRUE(Chart().Cursor(0));
    EXPECT_EQ(Chart().Cursor(0)->trace, 1);
    EXPECT_EQ(Chart().Cursor(0)->index, 30);
    EXPECT_TRUE(window.CursorText().text().contains(QStringLiteral("Batch7_Tank B.dat reading 31")));
}

TEST_F(ReviewWindowTest, ProblemsAreNamedWithTheirLinesAndWhatCouldBeReadIsShown) {
    const std::string notOutput = files.Path("notes.txt");
    vt::WriteBytes(notOutput, "shopping list\r\n");
    const std::string missing = files.Path("gone.dat");
    Open({files.tankA, notOutput, missing});
    EXPECT_FALSE(window.Document().Files().empty());
    QStringList problems;
    for (int i = 0; i < window.ProblemList().count(); ++i) {
        problems << window.ProblemList().item(i)->text();
    }
    const QString a = QString::fromStdString(files.tankA);
    EXPECT_TRUE(
        problems.filter(QRegularExpression("^" + QRegularExpression::escape(a) + ":207: torn last line"))
            .size() == 1)
        << problems.join('\n').toStdString();
    EXPECT_EQ(problems.filter(QString::fromStdString(notOutput) + QStringLiteral(":")).size(), 1);
    EXPECT_EQ(problems.filter(QString::fromStdString(missing) + QStringLiteral(": cannot be opened")).size(),
              1);
    ASSERT_EQ(window.Document().Files().size(), 1u);
    EXPECT_EQ(Chart().Scene().traces.size(), 1u);
    EXPECT_EQ(Shown(0)[0], QString::number(vt::kTankAReadings));
}

TEST_F(ReviewWindowTest, ATypedBandJudgesTheFilesWithoutARunLogBand) {
    Open({files.tankB});
    EXPECT_EQ(Shown(0)[5], QString());  // no band: no share out of tolerance
    // Typed as the operator types, with a decimal comma, confirmed with Return.
    QLineEdit* setValue = nullptr;
    QLineEdit* tolerance = nullptr;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == QLatin1String("Set value")) {
            setValue = edit;
        } else if (edit->accessibleName() == QLatin1String("Tolerance")) {
            tolerance = edit;
        }
    }
    ASSERT_TRUE(setValue && tolerance);
    setValue->setFocus();
    QTest::keyClicks(setValue, QStringLiteral("4,0"));
    tolerance->setFocus();
    QTest::keyClicks(tolerance, QStringLiteral("0,35"));
    QTest::keyClick(tolerance, Qt::Key_Return);
    const vt::Expected expected = vt::ReadExpected(files.tankB, review::Band{4.0, 0.35});
    ASSERT_EQ(expected.bands.origin, review::BandOrigin::Given);
    const review::SelectionStats s =
        review::StatsOf(expected.file, 0, review::SelectAll(expected.file), expected.bands.track);
    EXPECT_EQ(Shown(0), StatsFields(s));
    EXPECT_EQ(Shown(0)[5],
              QStringLiteral("30.00"));  // of every ten 3.5 and 3.6 are below 3.65, 4.4 above 4.35
}

}  // namespace
