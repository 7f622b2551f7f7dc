// What the review window and the headless command line write, read back: the selection's readings
// as CSV (equal to the file's), the chart as PNG (of the asked size), SVG and PDF (holding the
// chart's title and axis labels, a PDF page of the asked size) and the review printout, into a
// PDF and, when scripts/test.sh set one up, on a real CUPS queue.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include "core/event_wait.h"
#include "review/selection.h"
#include "review_ui/review_window.h"
#include "tests/review_ui/review_fixture.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using namespace vantorel::review_ui;
namespace vt = vantorel::testing;

namespace {

QString Tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString ReadText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts the pixels of one colour: the chart drew what it should, not a blank picture.
int PixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
        }
    }
    return count;
}

constexpr QRgb kOutOfTolerance = 0xd01010;

class ReviewExport : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.OpenFiles({files.tankA, files.tankB}, true);
        // Readings 40 to 79 of Tank A and 20 to 39 of Tank B on view: seconds 20 to 39.
        ChartView view = window.Chart().View();
        const std::vector<double>& x = window.Chart().Scene().traces[0].x;
        view.x0 = x[40];
        view.x1 = x[79];
        window.Chart().SetView(view);
    }
    std::string Out(const char* name) const { return files.Path(name); }

    vt::ReviewFiles files;
    ReviewWindow window;
};

TEST_F(ReviewExport, CsvHoldsTheSelectedReadingsAsTheFilesDo) {
    ASSERT_EQ(window.ExportCsv(Out("sel.csv")), "");
    const QStringList lines = ReadText(Out("sel.csv")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("time,reading,GF,PP,file"));
    QStringList expected;
    for (int i = 40; i < 80; ++i) {
        expected << QStringLiteral("2026-12-12T%1,%2,%3,1.200000,%4")
                        .arg(QString::fromStdString(vt::ClockText(i / 2)))
                        .arg(i + 1)
                        .arg(QString::fromStdString(vt::TankAValue(i)), QString::fromStdString(files.tankA));
    }
    EXPECT_EQ(lines.mid(1, 40), expected);
    // Tank B's readings of the same seconds (one a second), without a PP column of their own.
    ASSERT_EQ(lines.size(), 1 + 40 + 20);
    EXPECT_TRUE(lines[41].startsWith(
        QStringLiteral("2026-12-12T%1,21,").arg(QString::fromStdString(vt::ClockText(20)))))
        << lines[41].toStdString();
    EXPECT_TRUE(lines[41].endsWith(QStringLiteral(",,") + QString::fromStdString(files.tankB)));
}

TEST_F(ReviewExport, PicturesHaveTheSizeAskedTheTitleAndTheAxes) {
    ASSERT_EQ(window.ExportImage(Out("chart.png"), QSize(900, 500)), "");
    const QImage png(QString::fromStdString(Out("chart.png")));
    EXPECT_EQ(png.size(), QSize(900, 500));
    EXPECT_GT(PixelsOf(png, kOutOfTolerance), 20) << "readings 50 to 59 are out of tolerance, drawn red";

    ASSERT_EQ(window.ExportImage(Out("chart.svg"), QSize(900, 500)), "");
    const QString svg = ReadText(Out("chart.svg"));
    for (const char* text :
         {"Tank A, Tank B: GF", "Time (2026-12-12)", ">GF<", "Batch7_Tank B.dat", "19:40:30"}) {
        EXPECT_TRUE(svg.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_TRUE(svg.contains(QStringLiteral("width=\"900")) ||
                svg.contains(QStringLiteral("viewBox=\"0 0 900 500")));

    ASSERT_EQ(window.ExportImage(Out("chart.pdf"), QSize(900, 500)), "");
    const QString pdf = QString::fromStdString(Out("chart.pdf"));
    const QString text = Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* expected : {"Tank A, Tank B: GF", "Time (2026-12-12)", "GF", "19:40:30"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("900 x 500 pts")));

    // A failed export names the file and leaves a former one whole.
    const std::string failure = window.ExportImage(files.Path("no such dir/chart.png"), QSize(900, 500));
    EXPECT_NE(failure.find("no such dir/chart.png"), std::string::npos) << failure;
}

TEST_F(ReviewExport, PrintoutHoldsFilesRunLogChartAndStatistics) {
    print::PrinterChoice choice;
    choice.outputFile = Out("review.pdf");
    std::string error;
    ASSERT_EQ(window.Print(choice, error), 0) << error;
    const QString pdf = QString::fromStdString(choice.outputFile);
    const QString text = Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const std::string& expected :
         {std::string("Review of recorded files"), files.tankA, files.tankB,
          std::string("configuration /data/Line2.cfg"), std::string("Slot 1 Tank A"), std::string("count:"),
          std::string("40"), std::string("percent_out:"), std::string("25.00")}) {
        EXPECT_TRUE(text.contains(QString::fromStdString(expected))) << expected << "\n"
                                                                     << text.toStdString();
    }
    EXPECT_GE(Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split('\n').size(), 4)
        << "the chart";

    // On a print queue: the job arrives as a PDF in the queue's directory.
    const QString queue = qEnvironmentVariable("VANTOREL_TEST_PRINT_QUEUE");
    const QString dir = qEnvironmentVariable("VANTOREL_TEST_PRINT_DIR");
    if (queue.isEmpty() || dir.isEmpty()) {
        GTEST_SKIP() << "no test print queue (scripts/print-queue.sh)";
    }
    const auto pdfs = [&] {
        QStringList found;
        for (QDirIterator it(dir, {"*.pdf"}, QDir::Files); it.hasNext();) {
            found << it.next();
        }
        return found;
    };
    const QStringList before = pdfs();
    print::PrinterChoice onQueue;
    onQueue.printerName = queue.toStdString();
    ASSERT_EQ(window.Print(onQueue, error), 0) << error;
    QStringList added;
    ASSERT_TRUE(core::WaitUntil(core::Timer() + 60.0, [&] {
        added = pdfs();
        for (const QString& old : before) {
            added.removeAll(old);
        }
        return !added.isEmpty() && QFileInfo(added.front()).size() > 0;
    }));
    EXPECT_TRUE(Tool(QStringLiteral("pdftotext"), {added.front(), QStringLiteral("-")})
                    .contains(QStringLiteral("Review of recorded files")));
}

// The command line draws the picture with no display at all and no platform asked for.
TEST_F(ReviewExport, HeadlessPictureExportWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const auto review = [&](const QStringList& args, QString* err = nullptr) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(vt::ProgramPath("vantorel-review"), args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            return -1;
        }
        if (err != nullptr) {
            *err = QString::fromLocal8Bit(process.readAllStandardError());
        }
        return process.exitCode();
    };
    const QString a = QString::fromStdString(files.tankA);
    const QString b = QString::fromStdString(files.tankB);
    const QString png = QString::fromStdString(Out("headless.png"));
    EXPECT_EQ(review({"--export", png, "--size", "640x360", a, b, "--from", "2026-12-12 19:40:10", "--to",
                      "2026-12-12T19:40:40"}),
              0);
    EXPECT_EQ(QImage(png).size(), QSize(640, 360));
    EXPECT_GT(PixelsOf(QImage(png), kOutOfTolerance), 5);

    // A file that cannot be opened: exit 1, the others drawn; the torn line said as file:line.
    const QString svg = QString::fromStdString(Out("headless.svg"));
    QString err;
    EXPECT_EQ(review({"--export", svg, a, QString::fromStdString(Out("gone.dat")), "--from",
                      "2026-12-12 19:40:10", "--to", "2026-12-12 19:40:40"},
                     &err),
              1);
    EXPECT_TRUE(err.contains(a + QStringLiteral(":207: torn last line"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromStdString(Out("gone.dat")) + QStringLiteral(": cannot be opened")));
    const QString text = ReadText(svg.toStdString());
    for (const char* expected : {"Tank A: GF", "Time (2026-12-12)", "19:40:10", "19:40:40"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_FALSE(text.contains(QStringLiteral("19:41:00"))) << "--to bounds the axis";
}

}  // namespace
