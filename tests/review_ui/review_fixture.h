// Recorded files for the review window's tests, written out in the station's byte layout: the
// Tank A file of a run with its run log (a band, a set value change, an event and an episode) and
// a torn last line, and the Tank B file of the same run that the log does not name. The readings
// are known here, so the tests compare what the window shows with them.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "review/file_bands.h"
#include "review/recorded_file.h"
#include "review/run_log.h"
#include "tests/review/review_files.h"

namespace vantorel::testing {

// Reading i of Tank A: two a second from 19:40:02, out of tolerance (10 +- 0.3) from 50 to 59.
inline std::string TankAValue(int i) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6f",
                  10.0 + 0.2 * std::sin(i * 0.37) + (i >= 50 && i < 60 ? 0.5 : 0.0));
    return text;
}

inline std::string ClockText(int second) {
    char text[32];
    const int s = 19 * 3600 + 40 * 60 + 2 + second;
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return text;
}

constexpr int kTankAReadings = 200;

class ReviewFiles {
  public:
    ReviewFiles() {
        std::string a = Header("Tank A", "GF\tPP\t", "Parameter 1:\tBatch7\r\n");
        for (int i = 0; i < kTankAReadings; ++i) {
            a += "12-12-2026\t" + ClockText(i / 2) + "\t" + TankAValue(i) + "\t1.200000\t\r\n";
        }
        a += "12-12-2026\t19:41:5";  // the station was killed mid-line
        WriteBytes(tankA, a);
        std::string b = Header("Tank B", "GF\t", "Parameter 1:\tBatch7\r\n");
        for (int i = 0; i < 100; ++i) {
            b += "12-12-2026\t" + ClockText(i) + "\t" + std::to_string(3.5 + (i % 10) * 0.1).substr(0, 8) +
                 "\t\r\n";
        }
        WriteBytes(tankB, b);
        WriteBytes(Path("Batch7_run.log"),
                   "2026-12-12 19:40:01.204\tStart\tconfiguration /data/Line2.cfg\ttriggered recording\r\n"
                   "2026-12-12 19:40:01.204\tParameter 1\tBatch7\r\n"
                   "2026-12-12 19:40:01.204\tSlot 1 Tank A\tset value 10.0000\ttolerance 0.3000\tTCP "
                   "10.0.0.7:10001\tfile " +
                       tankA +
                       "\r\n"
                       "2026-12-12 19:40:10.000\tSlot 1 Tank A\tdisconnected\r\n"
                       "2026-12-12 19:40:27.000\tSlot 1 Tank A\tout of tolerance\t10.5000\tband 9.7000 .. "
                       "10.3000\r\n"
                       "2026-12-12 19:40:32.000\tSlot 1 Tank A\tback in tolerance\tafter 10 values\textreme "
                       "10.7000\r\n"
                       "2026-12-12 19:41:00.000\tSlot 1 Tank A\tset value 10.0000 -> 10.1000\tband 9.8000 .. "
                       "10.4000\r\n"
                       "2026-12-12 19:41:45.000\tStop\r\n");
    }

    [[nodiscard]] std::string Path(const char* name) const {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }

    QTemporaryDir dir;
    std::string tankA = Path("Batch7_Tank A.dat");
    std::string tankB = Path("Batch7_Tank B.dat");
};

// A file as the review library reads it, with the bands it chooses for it: the tests' own reading
// of the same bytes.
struct Expected {
    review::RecordedFile file;
    review::FileBands bands;
};

inline Expected ReadExpected(const std::string& path, std::optional<review::Band> given = std::nullopt) {
    Expected e{review::ReadRecordedFile(path), {}};
    const std::string logPath = review::RunLogPathFor(e.file);
    const review::RunLog log = review::ReadRunLog(logPath);
    e.bands = review::ChooseBands(e.file, log.read ? &log : nullptr, given, nullptr);
    return e;
}

}  // namespace vantorel::testing
