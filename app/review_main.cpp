// vantorel-review: looks back at what a run recorded. Without a display it prints the statistics
// of output files (--stats), exports their readings (--export OUT.csv) and draws their chart
// (--export OUT.png|svg|pdf, on the offscreen platform); with files or none it opens the review
// window (the windows' build only).
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/version.h"
#include "review/config_bands.h"
#include "review/csv_export.h"
#include "review/file_bands.h"
#include "review/recorded_file.h"
#include "review/run_log.h"
#include "review/selection.h"
#include "review/selection_stats.h"

#ifdef VANTOREL_REVIEW_WINDOW
#include <QApplication>
#include <QSaveFile>

#include "review_ui/chart_export.h"
#include "review_ui/chart_painter.h"
#include "review_ui/chart_scene.h"
#include "review_ui/review_document.h"
#include "review_ui/review_window.h"
#endif

namespace review = vantorel::review;

namespace {

// Exit statuses: 0 when every file gave its header, 1 when a file, the configuration, the picture
// or the window failed while the other work still went on, 2 for wrong usage found before any file
// is read.
constexpr int kExitDone = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;

// Printed whole on stdout for --help and after the problem on stderr for any usage error, so this
// text and the checks in main must describe the same option rules.
const char* const kUsage =
    "Usage: vantorel-review --stats FILE... [--from TIME] [--to TIME] [--column NAME]\n"
    "                       [--band SET,TOL | --config CONFIG.cfg]\n"
    "  or:  vantorel-review --export OUT.csv FILE... [--from TIME] [--to TIME]\n"
    "  or:  vantorel-review --export OUT.png|OUT.svg|OUT.pdf [--size WxH] FILE... [--from TIME]\n"
    "                       [--to TIME] [--column NAME] [--band SET,TOL | --config CONFIG.cfg]\n"
    "  or:  vantorel-review [FILE...] [--column NAME] [--band SET,TOL | --config CONFIG.cfg]\n"
    "  or:  vantorel-review --help | --version\n"
    "\n"
    "Reads output files of the Vantorel station (any run, any saved columns) and the run log\n"
    "beside them (<base>_run.log), when there is one.\n"
    "\n"
    "  --stats            print a header line, then one tab-separated line per file: file, count,\n"
    "                     mean, sd, min, max, percent_out, cp, cpk, pp, ppk, first, last (6\n"
    "                     decimals, percent 2, indices 3, times YYYY-MM-DDTHH:MM:SS; empty where\n"
    "                     undefined). Cp and Cpk from the mean moving range / 1.128, Pp and Ppk\n"
    "                     from the sample deviation, against the band at the last reading\n"
    "  --export OUT.csv   write the readings to OUT.csv: time (YYYY-MM-DDTHH:MM:SS), reading (its\n"
    "                     number in its file), the saved columns, and file when several are given\n"
    "  --export OUT.png, OUT.svg, OUT.pdf\n"
    "                     draw the chart of the files (the column against time, with the band, the\n"
    "                     readings out of tolerance, the run log's events and episodes and the\n"
    "                     control limits) into a picture; no display is needed\n"
    "  --size WxH         the picture's size in pixels (a PDF page of as many points); 1200x700\n"
    "  --from TIME, --to TIME\n"
    "                     only the readings from / up to TIME, both inclusive to the second. TIME is\n"
    "                     the files' own local time, YYYY-MM-DD HH:MM:SS (or with a T for the blank)\n"
    "  --column NAME      the column --stats, the picture and the window take (default GF)\n"
    "  --band SET,TOL     the tolerance band of files without a run log that names their slot\n"
    "  --config FILE      the same from a configuration file: the slot with the file's sensor name\n"
    "  --help             this text\n"
    "  --version          the version and licence\n"
    "\n"
    "Without --stats and --export the review window opens, with the files given or none (File >\n"
    "Open). In it: the wheel zooms the time axis (Ctrl+wheel the values), a drag zooms to its box, a\n"
    "middle drag pans, a click sets cursor 1 and a right click cursor 2, Home shows everything, and\n"
    "Ctrl+C copies the statistics of the readings on view (or between the cursors).\n"
    "\n"
    "The band of a reading is the run log's (with the set value and tolerance changes of the run),\n"
    "else --band, else --config; its lower limit is max(0, SET - TOL). Lines of a file that cannot\n"
    "be read are skipped and named on stderr as FILE:LINE: reason.\n"
    "\n"
    "Exit status: 0 every file gave its header, 1 a file cannot be opened or is not an output file\n"
    "(the other files are still done), 2 wrong usage.\n";

// Returns kExitUsage so each check in main can end with a single `return Usage(...)`.
int Usage(const std::string& problem) {
    std::cerr << "vantorel-review: " << problem << "\n\n" << kUsage;
    return kExitUsage;
}

#ifndef VANTOREL_REVIEW_WINDOW
// The one place the windowless build ends what only the window can do.
int NeedsWindow(const char* what) {
    std::cerr << "vantorel-review: " << what << " needs the window build\n";
    return kExitUsage;
}
#endif

// Each byte goes through unsigned char first, because std::tolower on a negative char (a byte
// above 0x7F) is undefined. The result is used only to compare file extensions without regard to
// case.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The size check comes first, so an ending longer than the text gives false instead of taking
// substr from past the start.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "WxH", both from 1 to 20000 pixels.
bool ValidSize(std::string_view text) {
    // The text is split at the first 'x'. With "1200x700x3" the second part is "700x3": from_chars
    // stops at the second 'x', so the end check below rejects it.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    // Both parts get the same test. For "x700" the empty width fails, and for "0x5" or "20001x5"
    // the range fails.
    for (const std::string_view part : {text.substr(0, x), text.substr(x + 1)}) {
        int value = 0;
        const auto result = std::from_chars(part.data(), part.data() + part.size(), value);
        // `result.ptr` must reach the part's end, so trailing text such as "700px" is refused, and
        // `ec` rules out numbers too large for int.
        if (part.empty() || result.ec != std::errc() || result.ptr != part.data() + part.size() ||
            value < 1 || value > 20000) {
            return false;
        }
    }
    return true;
}

// An empty optional gives an empty string, which is what makes a --stats column blank where a
// statistic is undefined.
std::string Fixed(const std::optional<double>& value, int decimals) {
    if (!value) {
        return {};
    }
    // Fixed notation of the largest double needs 309 integer digits, plus a sign, a point and up
    // to 6 decimals, about 317 characters. 400 covers this for the decimal counts passed here.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof(text), *value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// Each problem goes to stderr on its own line. The text comes from review::ProblemText, which the
// usage text describes as FILE:LINE: reason.
void Report(const std::vector<review::Problem>& problems) {
    for (const review::Problem& problem : problems) {
        std::cerr << review::ProblemText(problem) << '\n';
    }
}

// Filled by main's argument loop. An empty optional means the option was not given, which is how
// main finds options given twice and options that do not fit the mode.
struct Options {
    bool stats = false;
    std::optional<std::string> exportPath;
    std::optional<std::string> size;
    std::optional<std::string> column;
    std::optional<std::string> configPath;
    std::optional<review::Band> band;
    // Either bound may be missing. When both are given, main has checked that from is not after
    // to.
    review::TimeRange range;
    std::vector<std::string> files;
};

// A file read with the bands of its readings.
struct Loaded {
    review::RecordedFile file;
    review::FileBands bands;
};

// Reads every file (saying on stderr what is wrong with it); false when one did not give its header.
bool Load(const Options& options, const review::ConfiguredBands* configured, std::vector<Loaded>& loaded) {
    // A file whose header cannot be read clears this flag but does not stop the loop, so the
    // remaining files are still loaded and used.
    bool allRead = true;
    for (const std::string& path : options.files) {
        // The bands stay empty until the file's header has been read and its run log, if there is
        // one, has been looked at.
        Loaded item{review::ReadRecordedFile(path), {}};
        Report(item.file.problems);
        // A file without a header is left out of `loaded`, so PrintStats and the CSV export never
        // see it. Its problems were already reported.
        if (!item.file.HeaderRead()) {
            allRead = false;
            continue;
        }
        std::optional<review::RunLog> log;
        // An empty path means no run log is expected for this file. The error_code form of exists
        // keeps an unreadable directory from throwing: it simply counts as no log.
        const std::string logPath = review::RunLogPathFor(item.file);
        std::error_code ec;
        if (!logPath.empty() && std::filesystem::exists(logPath, ec)) {
            log = review::ReadRunLog(logPath);
            Report(log->problems);
        }
        // ChooseBands gets all the sources, and the usage text gives their precedence: the run
        // log's band, then --band, then --config. main has already made sure --band and --config
        // are not both present.
        item.bands = review::ChooseBands(item.file, log ? &*log : nullptr, options.band, configured);
        loaded.push_back(std::move(item));
    }
    return allRead;
}

void PrintStats(const std::vector<Loaded>& loaded, const Options& options) {
    // GF is the column used when --column is not given, the same default as the picture export and
    // the window.
    const std::string column = options.column.value_or("GF");
    std::cout << "file\tcount\tmean\tsd\tmin\tmax\tpercent_out\tcp\tcpk\tpp\tppk\tfirst\tlast\n";
    for (const Loaded& item : loaded) {
        const int index = item.file.ColumnIndex(column);
        // A missing column is reported, but the file still gets its line in the table, with the
        // file name and whatever StatsOf returns for the index.
        if (index < 0) {
            std::cerr << item.file.path << ": no column " << column << " in this file\n";
        }
        // The statistics cover only the readings inside the --from/--to range, judged against the
        // file's band track. The usage text says capability uses the band at the last reading.
        const review::SelectionStats s =
            review::StatsOf(item.file, index, review::SelectTime(item.file, options.range), item.bands.track);
        const auto time = [](const std::optional<review::LocalSeconds>& t) {
            return t ? review::IsoText(*t) : std::string();
        };
        std::cout << item.file.path << '\t' << s.count << '\t' << Fixed(s.mean, 6) << '\t'
                  << Fixed(s.deviation, 6) << '\t' << Fixed(s.smallest, 6) << '\t' << Fixed(s.largest, 6)
                  << '\t' << Fixed(s.percentOut, 2) << '\t' << Fixed(s.capability.cp, 3) << '\t'
                  << Fixed(s.capability.cpk, 3) << '\t' << Fixed(s.capability.pp, 3) << '\t'
                  << Fixed(s.capability.ppk, 3) << '\t' << time(s.first) << '\t' << time(s.last) << '\n';
    }
    std::cout.flush();
}

#ifdef VANTOREL_REVIEW_WINDOW

// The window and the pictures need a graphical application; a picture needs no display, so it is
// drawn on the offscreen platform unless one is asked for.
void UsePlatformForPictures() {
    // An explicit QT_QPA_PLATFORM is kept as given. Otherwise the offscreen platform lets a
    // picture be drawn on a machine with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

int ExportPicture(int argc, char** argv, const Options& options) {
    UsePlatformForPictures();
    // The QApplication must exist before any painting and stays alive until this function returns.
    QApplication app(argc, argv);
    int width = 1200;
    int height = 700;
    // main has already passed the size through ValidSize, so 'x' is present and both stoi calls
    // get plain numbers. For "800x600" the width is 800 and the height 600.
    if (options.size) {
        const std::size_t x = options.size->find('x');
        width = std::stoi(options.size->substr(0, x));
        height = std::stoi(options.size->substr(x + 1));
    }
    // A failed configuration or file read does not stop the picture from being drawn. It only
    // turns the final status into kExitFileFailed.
    int status = kExitDone;
    namespace rui = vantorel::review_ui;
    rui::ReviewDocument document;
    if (options.configPath) {
        const std::string failure = document.SetConfiguration(*options.configPath);
        if (!failure.empty()) {
            std::cerr << failure << '\n';
            status = kExitFileFailed;
        }
    }
    // Called even when --band was absent, so the document always receives the optional as it
    // stands.
    document.SetGivenBand(options.band);
    if (!document.Open(options.files)) {
        status = kExitFileFailed;
    }
    Report(document.Problems());
    const std::string column = options.column.value_or("GF");
    const rui::ChartScene scene =
        rui::BuildScene(document, column, review::TimeAxis::SpreadSeconds, rui::DefaultArrangement(document));
    // Files were read, yet nothing could be drawn for the column. The picture is still exported
    // and this warning is written to stderr.
    if (!document.Files().empty() && scene.Empty()) {
        std::cerr << "vantorel-review: no file holds the column " << column << '\n';
    }
    // --from and --to bound the time axis, both inclusive to the second.
    rui::ChartView view = rui::ChartView::All(scene);
    // The bounds replace only the chosen edges of the full view. Adding 1 to `to` keeps a whole
    // second: --to 10:00:05 extends the axis up to 10:00:06, so readings at 10:00:05.9 stay on it.
    if (options.range.from) {
        view.x0 = static_cast<double>(*options.range.from);
    }
    if (options.range.to) {
        view.x1 = static_cast<double>(*options.range.to) + 1.0;
    }
    rui::ChartPainter painter;
    const std::string failure =
        rui::ExportChartImage(*options.exportPath, QSize(width, height), scene.title,
                              [&](QPainter& p, const QRect& area) { painter.Paint(p, area, scene, view); });
    if (!failure.empty()) {
        std::cerr << "vantorel-review: " << failure << '\n';
        return kExitFileFailed;
    }
    return status;
}

int RunWindow(int argc, char** argv, const Options& options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantorel-review"));
    namespace rui = vantorel::review_ui;
    rui::ReviewWindow window;
    int status = kExitDone;
    if (options.configPath) {
        const std::string failure = window.SetConfiguration(*options.configPath);
        if (!failure.empty()) {
            std::cerr << failure << '\n';
            status = kExitFileFailed;
        }
    }
    // An absent --band leaves the window's own band setting untouched here, which differs from the
    // picture export.
    if (options.band) {
        window.SetGivenBand(options.band);
    }
    // A check of the window that needs no one at it (the package check, the station's test): the
    // window opens its files, writes what it opened to this file and ends.
    const QString smoke = qEnvironmentVariable("VANTOREL_REVIEW_OPENED");
    // The second argument tells OpenFiles that this is an unattended check. The environment
    // variable named here switches that check on and also names the file for its summary.
    if (!options.files.empty() && !window.OpenFiles(options.files, !smoke.isEmpty())) {
        status = kExitFileFailed;
    }
    Report(window.Document().Problems());
    if (options.column) {
        window.SetColumn(QString::fromStdString(*options.column));
    }
    if (options.range.from || options.range.to) {
        rui::ChartView view = window.Chart().View();
        view.x0 = options.range.from ? static_cast<double>(*options.range.from) : view.x0;
        view.x1 = options.range.to ? static_cast<double>(*options.range.to) + 1.0 : view.x1;
        window.Chart().SetView(view);
    }
    window.show();
    // In the check the window is shown, its summary is written and the function returns without
    // entering the event loop, so the process ends by itself.
    if (!smoke.isEmpty()) {
        // Written whole under its name (renamed into place), so a reader never sees half of it.
        QSaveFile out(smoke);
        if (!out.open(QIODevice::WriteOnly) || out.write(window.OpenedSummary().toLocal8Bit()) < 0 ||
            !out.commit()) {
            std::cerr << "vantorel-review: " << smoke.toStdString() << ": " << out.errorString().toStdString()
                      << '\n';
            return kExitFileFailed;
        }
        return status;
    }
    // A non-zero result from the event loop counts as a failure, even when every file was read.
    return QApplication::exec() == 0 ? status : kExitFileFailed;
}

#endif

}  // namespace

// Arguments are read in one pass. --help and --version act at once wherever they appear, and every
// other combination is checked after the loop.
int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitDone;
        }
        if (a == "--version") {
            std::cout << vantorel::core::VersionText("vantorel-review");
            return kExitDone;
        }
        if (a == "--stats") {
            options.stats = true;
            continue;
        }
        // A lone "-" does not count as an option, so it is taken as a file name. "--" is handled
        // further down.
        if (a.size() > 1 && a[0] == '-' && a != "--") {
            if (a != "--export" && a != "--size" && a != "--column" && a != "--config" && a != "--band" &&
                a != "--from" && a != "--to") {
                return Usage("unknown option " + std::string(a));
            }
            // Every option in the list above takes the following argument as its value, even when
            // that argument starts with '-'.
            if (i + 1 >= argc) {
                return Usage(std::string(a) + " needs a value");
            }
            const std::string value = argv[++i];
            // The four plain string options share one slot pointer. --band, --from and --to get
            // nullptr here because their values must be parsed.
            std::optional<std::string>* target = a == "--export"   ? &options.exportPath
                                                 : a == "--size"   ? &options.size
                                                 : a == "--column" ? &options.column
                                                 : a == "--config" ? &options.configPath
                                                                   : nullptr;
            if (target != nullptr) {
                if (*target) {
                    return Usage(std::string(a) + " given twice");
                }
                *target = value;
            } else if (a == "--band") {
                if (options.band) {
                    return Usage("--band given twice");
                }
                options.band = review::ParseBandArgument(value);
                if (!options.band) {
                    return Usage(
                        "--band takes SET,TOL: two numbers with a decimal point, TOL not below 0 (got \"" +
                        value + "\")");
                }
            } else {
                // Picks the bound to fill by reference, so the duplicate check and the parse below
                // serve both --from and --to.
                std::optional<review::LocalSeconds>& bound =
                    a == "--from" ? options.range.from : options.range.to;
                if (bound) {
                    return Usage(std::string(a) + " given twice");
                }
                bound = review::ParseTimeArgument(value);
                if (!bound) {
                    return Usage(std::string(a) + " takes YYYY-MM-DD HH:MM:SS (got \"" + value + "\")");
                }
            }
            continue;
        }
        // Everything after "--" is a file name, even an argument that looks like an option, such
        // as a file named "--stats".
        if (a == "--") {
            for (++i; i < argc; ++i) {
                options.files.emplace_back(argv[i]);
            }
            break;
        }
        options.files.emplace_back(a);
    }

    // Checked after the loop, because the two bounds may come in either order on the command line.
    if (options.range.from && options.range.to && *options.range.from > *options.range.to) {
        return Usage("--from is after --to");
    }
    if (options.band && options.configPath) {
        return Usage("--band and --config cannot be given together");
    }
    // With neither --stats nor --export the program opens the window. Wrong export paths and
    // --column are not rejected on this path.
    if (!options.stats && !options.exportPath) {
        if (options.size) {
            return Usage("--size is for an image export");
        }
#ifdef VANTOREL_REVIEW_WINDOW
        return RunWindow(argc, argv, options);
#else
        if (options.files.empty()) {
            return Usage("no files given");
        }
        return NeedsWindow("the review window");
#endif
    }
    // Duplicates of --stats are ignored, but it cannot be combined with an export.
    if (options.stats && options.exportPath) {
        return Usage("--stats and --export cannot be given together");
    }
    if (options.files.empty()) {
        return Usage("no files given");
    }
    if (options.exportPath) {
        // Only the ending is compared, in lower case, so "OUT.PNG" is taken as a picture.
        const std::string extension = Lower(*options.exportPath);
        if (EndsWith(extension, ".png") || EndsWith(extension, ".svg") || EndsWith(extension, ".pdf")) {
            // The size is validated here, before the build choice, so a bad --size is reported as
            // a usage error in both builds.
            if (options.size && !ValidSize(*options.size)) {
                return Usage("--size takes WxH in pixels, each from 1 to 20000 (got \"" + *options.size +
                             "\")");
            }
#ifdef VANTOREL_REVIEW_WINDOW
            return ExportPicture(argc, argv, options);
#else
            return NeedsWindow("image export");
#endif
        }
        if (!EndsWith(extension, ".csv")) {
            return Usage("--export writes OUT.csv, OUT.png, OUT.svg or OUT.pdf (got \"" +
                         *options.exportPath + "\")");
        }
        if (options.size) {
            return Usage("--size is for an image export");
        }
        // A CSV export writes every saved column, so a --column would have no effect; it is
        // refused.
        if (options.column) {
            return Usage("--column is for --stats and image export; a CSV export holds every saved column");
        }
    } else if (options.size) {
        return Usage("--size is for an image export");
    }

    // A configuration that cannot be read is reported, and the files are still loaded. Files whose
    // bands would have come from it then go without them.
    int status = kExitDone;
    std::optional<review::ConfiguredBands> configured;
    if (options.configPath) {
        configured = review::ReadConfiguredBands(*options.configPath);
        if (!configured->read) {
            std::cerr << *options.configPath << ": " << configured->problem << '\n';
            status = kExitFileFailed;
        }
    }
    std::vector<Loaded> loaded;
    // Files with no header have already been left out of `loaded`. The stats table or CSV below
    // therefore covers only the files that were read.
    if (!Load(options, configured ? &*configured : nullptr, loaded)) {
        status = kExitFileFailed;
    }

    if (options.stats) {
        PrintStats(loaded, options);
        return status;
    }
    // Each part points into `loaded`, so `loaded` must not change while `parts` is in use.
    std::vector<review::ExportPart> parts;
    for (const Loaded& item : loaded) {
        parts.push_back(review::ExportPart{&item.file, review::SelectTime(item.file, options.range)});
    }
    // The file column is added only when more than one file was given on the command line, counted
    // before any file was dropped for a bad header.
    const std::string failure = review::ExportCsv(*options.exportPath, parts, options.files.size() > 1);
    if (!failure.empty()) {
        std::cerr << "vantorel-review: " << failure << '\n';
        return kExitFileFailed;
    }
    return status;
}
