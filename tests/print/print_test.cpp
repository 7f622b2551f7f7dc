// The Print menu: the configuration printout and the monitoring data report, printed through Qt's
// print dialog on a real CUPS queue (cups-pdf, set up by scripts/test.sh) or into a PDF file, and
// read back with poppler's pdftotext and pdfimages.
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QImage>
#include <QLocale>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <cerrno>
#include <cstring>

#include "config/config_file.h"
#include "print/printouts.h"
#include "print/report.h"
#include "tests/config/file_helpers.h"
#include "tests/support/ci.h"
#include "tests/support/sim_process.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"

namespace vantorel::testing {
namespace {

// Answers Qt's print dialog from a script, choosing the entry in the printer list with the keyboard
// as the operator would: a queue's name, "file:PATH" for Print to File (PDF), "" to cancel.
class PrintDialogAnswerer : public QObject {
  public:
    std::deque<QString> answers;
    // What the operator does in the dialog once the printer is chosen, before OK.
    std::function<void(QPrintDialog*)> beforeOk;
    int shown = 0;
    QStringList printers;  // the dialog's printer list, as last seen

    PrintDialogAnswerer() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &PrintDialogAnswerer::Tick);
        m_timer.start();
    }

  private:
    void Tick() {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == m_handled) {
            return;
        }
        m_handled = dialog;
        ++shown;
        QString answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        printers.clear();
        for (int i = 0; list && i < list->count(); ++i) {
            printers << list->itemText(i);
        }
        if (answer.isEmpty() || !list) {
            dialog->reject();
            return;
        }
        const bool toFile = answer.startsWith(QLatin1String("file:"));
        const int index = list->findText(toFile ? QStringLiteral("Print to File (PDF)") : answer);
        if (index < 0) {
            dialog->reject();
            return;
        }
        list->setFocus();
        ChooseIndex(list, index);
        if (toFile) {
            TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("filename")), answer.mid(5), false);
        }
        if (beforeOk) {
            beforeOk(dialog);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        buttons->button(QDialogButtonBox::Ok)->click();
    }

    QTimer m_timer;
    QPointer<QPrintDialog> m_handled;
};

QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, as poppler lays it out.
QStringList PdfPages(const QString& pdf) {
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// The page number of every image in the PDF.
std::vector<int> PdfImagePages(const QString& pdf) {
    std::vector<int> pages;
    const QStringList lines = RunTool(QStringLiteral("pdfimages"), {"-list", pdf}).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) {  // two heading lines
        const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cols.size() > 2 && cols[2] == QLatin1String("image")) {
            pages.push_back(cols[0].toInt());
        }
    }
    return pages;
}

// The page's lines without blanks at either end, empty ones dropped.
QStringList Lines(const QString& page) {
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            lines << line.simplified();
        }
    }
    return lines;
}

QString Today() {
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// The test print queue that scripts/test.sh sets up, if any.
struct TestQueue {
    QString name;
    QString dir;
    QString refusing;
};

std::optional<TestQueue> FindTestQueue() {
    const QString name = qEnvironmentVariable("VANTOREL_TEST_PRINT_QUEUE");
    const QString dir = qEnvironmentVariable("VANTOREL_TEST_PRINT_DIR");
    if (name.isEmpty() || dir.isEmpty()) {
        return std::nullopt;
    }
    return TestQueue{name, dir, qEnvironmentVariable("VANTOREL_TEST_REFUSING_QUEUE")};
}

QStringList PdfsIn(const QString& dir) {
    QStringList files;
    for (QDirIterator it(dir, {"*.pdf"}, QDir::Files); it.hasNext();) {
        files << it.next();
    }
    return files;
}

// The report facility on its own, into PDF files.
class ReportFacility : public ::testing::Test {
  protected:
    QString Pdf(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }
    static int PrintTo(int report, const QString& pdf) {
        print::PrinterChoice choice;
        choice.outputFile = pdf.toStdString();
        return print::Report_Print(report, choice);
    }
    QTemporaryDir m_dir;
};

TEST_F(ReportFacility, ANewLineAfterACompletedLineLeavesAnEmptyLine) {
    int report = 0;
    ASSERT_EQ(print::Report_New(&report), 0);
    print::Report_SetReportAttribute(report, print::kReportFooterLeft, "from <shortdate> on");
    print::Report_SetReportAttribute(report, print::kReportFooterRight, "<pagenofm>");
    print::Report_AppendText(report, "one");
    print::Report_AppendText(report, " line");
    print::Report_NewLine(report);  // ends the line: no empty line
    print::Report_AppendLine(report, "second");
    print::Report_NewLine(report);  // after a completed line: one empty line
    print::Report_AppendLine(report, "third");
    print::Report_NewPage(report);
    print::Report_AppendLine(report, "fourth");
    ASSERT_EQ(PrintTo(report, Pdf("lines.pdf")), 0);
    EXPECT_EQ(print::Report_Discard(report), 0);
    EXPECT_EQ(print::Report_Discard(report), print::kReportBadHandle);

    const QStringList pages = PdfPages(Pdf("lines.pdf"));
    ASSERT_EQ(pages.size(), 2);
    QStringList head = pages[0].split(QLatin1Char('\n')).mid(0, 4);
    for (QString& line : head) {
        line = line.trimmed();
    }
    EXPECT_EQ(head, (QStringList{"one line", "second", "", "third"})) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("from " + Today() + " on")) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains("page 2 of 2"));
    EXPECT_EQ(Lines(pages[1]).value(0).toStdString(), "fourth");
}

TEST_F(ReportFacility, FailuresAreReportedAndLeaveTheReportPrintable) {
    int report = 0;
    ASSERT_EQ(print::Report_New(&report), 0);
    EXPECT_EQ(print::Report_AppendFile(report, Pdf("missing.cfg").toStdString()), print::kReportUnreadable);
    EXPECT_EQ(print::Report_AppendImageFile(report, Pdf("missing.bmp").toStdString(), "x"),
              print::kReportUnreadable);
    EXPECT_EQ(print::Report_SetTextAttribute(report, 999, 1.0), print::kReportBadAttribute);
    EXPECT_EQ(print::Report_AppendLine(report + 1000, "no such report"), print::kReportBadHandle);
    print::Report_AppendLine(report, "still here");
    // A PDF that cannot be written is no success.
    EXPECT_NE(PrintTo(report, Pdf("no/such/directory/report.pdf")), 0);
    EXPECT_FALSE(print::Report_LastPrintError().empty());
    EXPECT_NE(print::Report_Print(report, print::PrinterChoice{}), 0);  // no printer at all
    ASSERT_EQ(PrintTo(report, Pdf("ok.pdf")), 0);
    EXPECT_EQ(Lines(PdfPages(Pdf("ok.pdf")).value(0)).value(0).toStdString(), "still here");
    print::Report_Discard(report);
}

class GuiPrintTest : public StationFixture {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        m_queue = FindTestQueue();
        if (m_queue) {
            // Each test reads only the PDFs of its own jobs.
            for (const QString& old : PdfsIn(m_queue->dir)) {
                QFile::remove(old);
            }
        }
    }

    // Waits until the queue has finished its jobs and cups-pdf has written `count` PDFs; their paths
    // in the order they were written.
    QStringList QueuedPdfs(int count) {
        QTimer tick;
        tick.start(50);
        const bool done = WaitFor(
            [&] {
                return PdfsIn(m_queue->dir).size() >= count &&
                       RunTool(QStringLiteral("lpstat"), {"-o", m_queue->name}).trimmed().isEmpty();
            },
            60.0);
        EXPECT_TRUE(done) << "cups-pdf wrote no PDF into " << m_queue->dir.toStdString();
        QStringList files = PdfsIn(m_queue->dir);
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).lastModified() < QFileInfo(b).lastModified();
        });
        return files;
    }

    // Every page carries the date and "page n of m".
    static void ExpectPageFields(const QStringList& pages) {
        for (int i = 0; i < pages.size(); ++i) {
            const QString n = QStringLiteral("page %1 of %2").arg(i + 1).arg(pages.size());
            EXPECT_TRUE(pages[i].contains(n)) << "page " << i + 1 << ":\n" << pages[i].toStdString();
            EXPECT_TRUE(pages[i].contains(Today())) << "page " << i + 1 << ":\n" << pages[i].toStdString();
        }
    }

    std::optional<TestQueue> m_queue;
};

// Tests that print on the cups-pdf test queue.
class GuiPrintQueueTest : public GuiPrintTest {
  protected:
    void SetUp() override {
        GuiPrintTest::SetUp();
        if (!m_queue) {
            SKIP_OR_FAIL_IN_CI("no cups-pdf test queue: scripts/test.sh sets one up when run as root");
        }
    }
};

TEST_F(GuiPrintQueueTest, AConfigurationFileIsPrintedOnTheQueueWithDateAndPageNumbersOnEveryPage) {
    Load();
    // A whole station configuration: eleven sections, more than one page at 10 points.
    config::Configuration cfg;
    cfg.sensor[3].enable = 1;
    cfg.sensor[3].name = "Kiln 3";
    cfg.product.text[1] = "LOT-42";
    const QString path = QDir::toNativeSeparators(Dir() + "/known.cfg");
    core::SharedState writer;
    writer.file_name = path.toStdString();
    ASSERT_EQ(config::SaveConfigurationFileToDisk(writer, cfg), 0);

    ModalAnswerer answers;
    answers.fileAnswers = {path};
    PrintDialogAnswerer printers;
    printers.answers = {m_queue->name};
    Menu(ui::kMenuPrint, ui::kItemPrintConfiguration);

    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[0].title, "StartupFile.cfg");  // the file dialog's title
    EXPECT_EQ(answers.seen[1].title, "Info!");
    EXPECT_EQ(answers.seen[1].text, "Print successful!");
    EXPECT_EQ(St().s().file_name, path.toStdString());

    const QStringList pdfs = QueuedPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    const QStringList pages = PdfPages(pdfs[0]);
    ASSERT_GE(pages.size(), 2);
    ExpectPageFields(pages);
    const QStringList first = Lines(pages[0]);
    ASSERT_GE(first.size(), 4);
    EXPECT_EQ(first[0].toStdString(), "Configuration Data");
    EXPECT_EQ(first[1].toStdString(), "Configuration Data of the file:");
    EXPECT_EQ(first[2].toStdString(), path.toStdString());
    // The file's text follows line by line, in order, across the pages.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList printed;
    for (const QString& page : pages) {
        printed << Lines(page);
    }
    qsizetype at = 3;
    int lines = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).simplified();
        if (line.isEmpty()) {
            continue;
        }
        ++lines;
        const qsizetype found = printed.indexOf(line, at);
        ASSERT_GE(found, at) << "missing or out of order: " << line.toStdString();
        at = found + 1;
    }
    EXPECT_GT(lines, 100);
    // "Arial" is asked for and printed in its metric twin; the title in the report's own bold face.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdfs[0]});
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationSerif-Bold")) << fonts.toStdString();
}

class GuiPrintRunTest : public GuiPrintQueueTest {
  protected:
    void SetUp() override {
        GuiPrintQueueTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
            SKIP_OR_FAIL_IN_CI("the sensor simulator is not built");
        }
    }

    // TCP sensors of the simulator on the given slots, recording into the program directory.
    void Configure(const SimProcess& sim, std::initializer_list<int> slotNumbers, uint16_t mode,
                   uint16_t values) {
        config::Configuration& c = St().config;
        int i = 0;
        for (int n : slotNumbers) {
            c.sensor[n] = SimTcpSensor(sim.tcpPort(i++), "Tank " + std::to_string(n), 5.0, 0.5);
        }
        c.output.saveData = 1;
        c.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
        c.output.automaticName = 1;
        c.record.mode = core::RecordModeFromStored(mode);
        c.record.interval = 1;
        c.record.values = values;
        W().ShowConfiguration();
    }

    std::string FileOf(int slot) { return St().s().slot[slot].recordFileNameSens; }
};

TEST_F(GuiPrintRunTest, TheReportOfACountedRunHasTheEnabledParametersAndOneImagePerPage) {
    SimProcess sim({"--tcp", "0", "--tcp", "0", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    Configure(sim, {1, 2, 5}, 0, 2);
    config::ProductParameters& product = St().config.product;
    product.enable[1] = 1;
    product.text[1] = "LOT-42";
    product.enable[2] = 1;
    product.text[2] = "SHIFT-B";
    product.enable[7] = 1;
    product.text[7] = "Batch";
    W().ShowConfiguration();
    ModalAnswerer answers;
    answers.promptAnswers = {"B-77"};
    Menu(ui::kMenuRun, ui::kItemStart);  // returns after the two cycles
    ASSERT_EQ(St().s().anzRecValues, 2);
    ASSERT_EQ(St().s().prodParaBuf[2], "SHIFT-B");  // recorded ...
    W().Product().C().enable[2]->click();           // ... and no longer enabled at print time
    ASSERT_FALSE(W().Product().C().enable[2]->isChecked());
    answers.seen.clear();

    PrintDialogAnswerer printers;
    printers.answers = {m_queue->name};
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Print successful!");

    const QStringList pdfs = QueuedPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    const QStringList pages = PdfPages(pdfs[0]);
    ASSERT_EQ(pages.size(), 2) << pages.join("\n----\n").toStdString();
    ExpectPageFields(pages);
    const QStringList one = Lines(pages[0]);
    const QStringList expected = {
        "Monitoring Data",
        "Parameter 1: LOT-42",
        "Parameter 7: Batch = B-77",
        "Screenshot of Page1:",
        "Corresponding Files are:",
        QString::fromStdString(FileOf(1)),
        QString::fromStdString(FileOf(2)),
    };
    ASSERT_GE(one.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(one[i].toStdString(), expected[i].toStdString());
    }
    EXPECT_FALSE(pages[0].contains("SHIFT-B") || pages[0].contains("Parameter 2"));
    const QStringList two = Lines(pages[1]);
    ASSERT_GE(two.size(), 3);
    EXPECT_EQ(two[0].toStdString(), "Screenshot of Page2:");
    EXPECT_EQ(two[1].toStdString(), "Corresponding Files are:");
    EXPECT_EQ(two[2].toStdString(), FileOf(5));
    EXPECT_EQ(PdfImagePages(pdfs[0]), (std::vector<int>{1, 2}));

    // The images: BMP files of each whole page in the program directory. Page 2 was not on screen;
    // its image is what the page shows once it is.
    QWidget* page1 = W().GetPanels().sens1234panel;
    QWidget* page2 = W().GetPanels().sens5678panel;
    const QImage image1(Dir() + "/Page1Screenshot.bmp", "BMP");
    const QImage image2(Dir() + "/Page2Screenshot.bmp", "BMP");
    ASSERT_FALSE(image1.isNull());
    ASSERT_FALSE(image2.isNull());
    EXPECT_EQ(image1.size(), page1->size());
    EXPECT_EQ(St().s().file_name, QDir::toNativeSeparators(Dir() + "/Page2Screenshot.bmp").toStdString());
    Menu(ui::kMenuView, ui::kItemViewSensors5678);
    QCoreApplication::processEvents();
    W().FlushCharts();
    EXPECT_EQ(image2.size(), page2->size());
    QImage shown(page2->size(), QImage::Format_RGB32);
    page2->render(&shown);
    EXPECT_EQ(image2.convertToFormat(QImage::Format_RGB32), shown) << "page 2 printed unlike it shows";
}

TEST_F(GuiPrintRunTest, DuringAPauseTheReportShowsThatRunAndPage2StartsOnPage1WhenAlone) {
    SimProcess sim({"--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    Configure(sim, {6}, 1, 1);
    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    printers.answers = {m_queue->name};
    auto dimmed = [&] { return ui::IsMenuDimmed(W().Menus().Menu(ui::kMenuPrint)); };
    bool dimmedWhileRecording = false;
    bool enabledWhilePaused = false;
    // Once the first reply is in, the operator pauses and prints, as from the menus, inside the run.
    bool printed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (printed || St().s().anzRecValues < 1) {
            return;
        }
        printed = true;
        poll.stop();
        dimmedWhileRecording = dimmed();
        Menu(ui::kMenuRun, ui::kItemPause);
        enabledWhilePaused = !dimmed();
        Menu(ui::kMenuPrint, ui::kItemPrintData);
        Menu(ui::kMenuRun, ui::kItemStop);
    });
    poll.start();
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] { Menu(ui::kMenuRun, ui::kItemStop); });
    safety.start(60000);
    Menu(ui::kMenuRun, ui::kItemStart);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(dimmedWhileRecording);
    EXPECT_TRUE(enabledWhilePaused);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Print successful!");

    const QStringList pdfs = QueuedPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    const QStringList pages = PdfPages(pdfs[0]);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = Lines(pages[0]);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0].toStdString(), "Monitoring Data");
    EXPECT_EQ(lines[1].toStdString(), "Screenshot of Page2:");
    EXPECT_EQ(lines[2].toStdString(), "Corresponding Files are:");
    EXPECT_EQ(lines[3].toStdString(), FileOf(6));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(FileOf(6))).isFile());
    EXPECT_EQ(PdfImagePages(pdfs[0]), std::vector<int>{1});
    EXPECT_FALSE(QFile::exists(Dir() + "/Page1Screenshot.bmp"));
}

// The Print to File (PDF) entry of the print dialog, no queue needed.
TEST_F(GuiPrintTest, WithNoSlotEnabledTheReportIsTitleParametersAndTwoEmptyLines) {
    Load();
    St().config.product.enable[3] = 1;
    St().config.product.text[3] = "unused";
    W().ShowConfiguration();
    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    const QString pdf = Dir() + "/report.pdf";
    printers.answers = {"file:" + pdf};
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    EXPECT_TRUE(printers.printers.contains("Print to File (PDF)"));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Print successful!");
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    ExpectPageFields(pages);
    // Nothing was recorded: the parameter's value is empty. The footer is the last line.
    const QStringList lines = Lines(pages[0]);
    ASSERT_EQ(lines.size(), 3) << pages[0].toStdString();
    EXPECT_EQ(lines[0].toStdString(), "Monitoring Data");
    EXPECT_EQ(lines[1].toStdString(), "Parameter 3:");
    EXPECT_TRUE(PdfImagePages(pdf).empty());
    EXPECT_FALSE(QFile::exists(Dir() + "/Page1Screenshot.bmp"));
    EXPECT_FALSE(QFile::exists(Dir() + "/Page2Screenshot.bmp"));
}

TEST_F(GuiPrintTest, ScreenImagesGoElsewhereWhenTheProgramDirectoryCannotTakeThem) {
    Load();
    // The station's own file in the way: the image cannot be written in the program directory.
    ASSERT_TRUE(QDir(Dir()).mkdir("Page1Screenshot.bmp"));
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    core::SharedState& s = St().s();
    s.slot[2].enableSensor = 1;
    s.slot[2].recordFileNameSens = "/data/Tank 2.dat";

    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    const QString pdf = Dir() + "/report.pdf";
    printers.answers = {"file:" + pdf};
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    qunsetenv("XDG_DATA_HOME");

    const QString fallback = data.path() + "/vantorel/Page1Screenshot.bmp";
    EXPECT_EQ(QImage(fallback, "BMP").size(), W().GetPanels().sens1234panel->size());
    EXPECT_EQ(s.file_name, QDir::toNativeSeparators(fallback).toStdString());
    EXPECT_EQ(PdfImagePages(pdf), std::vector<int>{1});
    EXPECT_TRUE(PdfPages(pdf).value(0).contains("/data/Tank 2.dat"));
}

TEST_F(GuiPrintTest, APictureThatCannotBeSavedIsSaidToBeMissingNotTakenFromAnOlderPrintout) {
    Load();
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // A picture of that name from an earlier printout waits in the fallback directory.
    const QString fallback = data.path() + "/vantorel/Page1Screenshot.bmp";
    ASSERT_TRUE(QDir().mkpath(data.path() + "/vantorel"));
    QImage older(8, 8, QImage::Format_RGB32);
    older.fill(Qt::red);
    ASSERT_TRUE(older.save(fallback, "BMP"));
    ASSERT_TRUE(QDir(Dir()).mkdir("Page1Screenshot.bmp"));  // the program directory cannot take it
    core::SharedState& s = St().s();
    s.slot[2].enableSensor = 1;
    s.slot[2].recordFileNameSens = "/data/Tank 2.dat";

    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    const QString pdf = Dir() + "/report.pdf";
    printers.answers = {"file:" + pdf};
    {
        // Room for the report, which holds only text, but not for the picture of a whole page.
        FileSizeLimit limit(256 * 1024);
        Menu(ui::kMenuPrint, ui::kItemPrintData);
    }
    qunsetenv("XDG_DATA_HOME");

    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Print successful!");
    EXPECT_TRUE(PdfImagePages(pdf).empty()) << "an image that is not of this printout was printed";
    const QString text = PdfPages(pdf).value(0).simplified();
    EXPECT_TRUE(text.contains("The picture of Page1 is missing: it could not be saved ("))
        << text.toStdString();
    // The reason is the system's: the fallback refused the picture for its size. (The report breaks
    // long lines anywhere, so spaces are left out of the comparison.)
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG)).remove(QLatin1Char(' '));
    EXPECT_TRUE(
        QString(text).remove(QLatin1Char(' ')).contains("vantorel/Page1Screenshot.bmp:" + reason + ")"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("/data/Tank 2.dat"));
    // The failed save left the older picture whole.
    EXPECT_EQ(QImage(fallback, "BMP").convertToFormat(QImage::Format_RGB32), older);
}

// The run's records name the configuration that was loaded, whatever the printouts did since with
// the file name they share with the File menu.
TEST_F(GuiPrintTest, TheRunLogNamesTheLoadedConfigurationAfterBothPrintouts) {
    if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
        SKIP_OR_FAIL_IN_CI("the sensor simulator is not built");
    }
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Load();
    St().options.runLog = true;
    config::Configuration cfg;
    cfg.sensor[1] = SimTcpSensor(sim.tcpPort(0), "Tank A", 5.0, 0.5);
    cfg.output.saveData = 1;
    cfg.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
    cfg.output.automaticName = 1;
    cfg.record.values = 1;
    const std::string loaded = QDir::toNativeSeparators(Dir() + "/line2.cfg").toStdString();
    const std::string other = QDir::toNativeSeparators(Dir() + "/other.cfg").toStdString();
    core::SharedState writer;
    for (const std::string& path : {loaded, other}) {
        writer.file_name = path;
        ASSERT_EQ(config::SaveConfigurationFileToDisk(writer, cfg), 0);
    }

    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    answers.fileAnswers = {QString::fromStdString(loaded)};
    Menu(ui::kMenuFile, ui::kItemOpen);
    printers.answers = {"file:" + Dir() + "/data.pdf", "file:" + Dir() + "/configuration.pdf"};
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    answers.fileAnswers = {QString::fromStdString(other)};
    Menu(ui::kMenuPrint, ui::kItemPrintConfiguration);
    ASSERT_EQ(St().s().file_name, other);  // the printout's own use of the name stays
    Menu(ui::kMenuRun, ui::kItemStart);
    ASSERT_EQ(St().s().anzRecValues, 1);

    QFile log(QString::fromStdString(App().Runs().Journal().Path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const std::string first = log.readLine().toStdString();
    EXPECT_NE(first.find("\tStart\tconfiguration " + loaded + "\t"), std::string::npos) << first;
}

TEST_F(GuiPrintTest, CancellingADialogPrintsNothing) {
    Load();
    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    // No file chosen: the message, and no report (no print dialog).
    answers.fileAnswers = {""};
    Menu(ui::kMenuPrint, ui::kItemPrintConfiguration);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].title, "ATTENTION!");
    EXPECT_EQ(answers.seen[1].text, "No file was selected. \nprint will not be done!");
    EXPECT_EQ(printers.shown, 0);

    // The print dialog cancelled: no message, no job.
    answers.seen.clear();
    QFile cfg(Dir() + "/some.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("[Sensor 1]\r\nSensorname = \"Tank A\"\r\n");
    cfg.close();
    answers.fileAnswers = {QDir::toNativeSeparators(cfg.fileName())};
    Menu(ui::kMenuPrint, ui::kItemPrintConfiguration);
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    EXPECT_EQ(printers.shown, 2);
    ASSERT_EQ(answers.seen.size(), 1u);  // the file dialog only
    EXPECT_EQ(answers.seen[0].title, "StartupFile.cfg");
    if (m_queue) {
        EXPECT_TRUE(PdfsIn(m_queue->dir).isEmpty());
        EXPECT_TRUE(RunTool(QStringLiteral("lpstat"), {"-o", m_queue->name}).trimmed().isEmpty());
    }
}

// The attributes of the newest job the queue has completed, as the scheduler keeps them.
QString NewestJobAttributes(const QString& queue) {
    int newest = 0;
    for (const QString& line :
         RunTool(QStringLiteral("lpstat"), {"-W", "completed", "-o", queue}).split('\n')) {
        const QString id = line.section(QLatin1Char(' '), 0, 0);
        if (id.startsWith(queue + "-")) {
            newest = std::max(newest, id.mid(queue.size() + 1).toInt());
        }
    }
    if (newest == 0) {
        ADD_FAILURE() << "no completed job on " << queue.toStdString();
        return {};
    }
    return RunTool(QStringLiteral("ipptool"), {"-tv", QStringLiteral("ipp://localhost/jobs/%1").arg(newest),
                                               "/usr/share/cups/ipptool/get-job-attributes.test"});
}

// Shows the tab that holds `widget` in each tab widget above it, by clicking the tab.
void ShowTabOf(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(up);
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(widget)) {
                Click(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
            }
        }
    }
}

// A click on a radio button's circle and label, where the operator clicks: a layout may stretch
// the button wider than both, and a click beside the label does not press it.
void ClickRadio(QRadioButton* radio) {
    Click(radio, QPoint(radio->sizeHint().width() / 2, radio->height() / 2));
}

// Runs `operate` on the next modal dialog that shows over `over` (e.g. one its button opens).
void OnNextDialog(QWidget* over, std::function<void(QDialog*)> operate) {
    auto* timer = new QTimer(over);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, over, [timer, over, operate = std::move(operate)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == over || !dialog->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        operate(dialog);
    });
    timer->start();
}

TEST_F(GuiPrintQueueTest, TheDialogsCopiesSidesAndColourModeReachTheJob) {
    Load();
    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    printers.answers = {m_queue->name};
    QStringList missing;
    // Every choice differs from the queue's default, so each one shows in the job only if it got there.
    printers.beforeOk = [&](QPrintDialog* dialog) {
        // The choices sit behind the dialog's Options button, as an operator finds them.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text().contains("Options >>") && button->isVisible()) {
                Click(button);
            }
        }
        auto* shortEdge = dialog->findChild<QRadioButton*>(QStringLiteral("duplexShort"));
        if (shortEdge) {
            ShowTabOf(shortEdge);
        }
        if (!shortEdge || !shortEdge->isEnabled() || !shortEdge->isVisible()) {
            missing << QStringLiteral("duplexShort");
        } else {
            ClickRadio(shortEdge);
        }
        auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
        if (!copies) {
            missing << QStringLiteral("copies");
        } else {
            ShowTabOf(copies);
            FocusByClick(copies);
            PressKey(Qt::Key_A, QString(), Qt::ControlModifier);
            TypeKeys(QStringLiteral("2"));
        }
        // For a print queue the dialog leaves the colour mode to the queue's own options, in the
        // printer's Properties: Grayscale in the colour mode's list there, then OK.
        auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"));
        if (!properties || !properties->isEnabled()) {
            missing << QStringLiteral("properties");
            return;
        }
        OnNextDialog(dialog, [&](QDialog* props) {
            QComboBox* colour = nullptr;
            for (QComboBox* combo : props->findChildren<QComboBox*>()) {
                if (combo->findText(QStringLiteral("Grayscale")) >= 0) {
                    colour = combo;
                }
            }
            auto* buttons = props->findChild<QDialogButtonBox*>();
            if (!colour || !buttons) {
                missing << QStringLiteral("Grayscale");
                props->reject();
                return;
            }
            ShowTabOf(colour);
            PickFromList(colour, colour->findText(QStringLiteral("Grayscale")));
            Click(buttons->button(QDialogButtonBox::Ok));
        });
        Click(properties);
    };
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    ASSERT_TRUE(missing.isEmpty()) << "not offered by the dialog: " << missing.join(", ").toStdString();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Print successful!");
    ASSERT_EQ(QueuedPdfs(1).size(), 1);

    const QString job = NewestJobAttributes(m_queue->name);
    EXPECT_TRUE(job.contains("sides (keyword) = two-sided-short-edge")) << job.toStdString();
    EXPECT_TRUE(job.contains("print-color-mode (keyword) = monochrome")) << job.toStdString();
    EXPECT_TRUE(job.contains("copies (integer) = 2")) << job.toStdString();
}

TEST_F(GuiPrintQueueTest, AQueueThatRefusesTheJobIsAPrintError) {
    ASSERT_FALSE(m_queue->refusing.isEmpty());
    Load();
    ModalAnswerer answers;
    PrintDialogAnswerer printers;
    printers.answers = {m_queue->refusing};
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    EXPECT_TRUE(printers.printers.contains(m_queue->refusing));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Info!");
    EXPECT_EQ(answers.seen[0].text, "Print error ");
}

}  // namespace
}  // namespace vantorel::testing
