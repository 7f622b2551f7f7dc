// What the reply benchmarks share: a temporary directory for their output files (removed at the
// end of the program), and a station whose slot 1 is ready to take replies.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "recording/live_eval.h"
#include "station/station.h"

namespace vantorel::bench {

inline std::string BenchDirectory() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantorel_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::atexit([] { std::filesystem::remove_all(BenchDirectory()); });
        return pattern;
    }();
    return dir;
}

// Slot 1 enabled (set value 120, tolerance 5) and saving into a fresh file "_Sensor1_<tag>.dat" of
// the bench directory, with a reply in the working record and a full history, so every reply
// walks all 1000 values. The station's view is set first (each reply is shown); the caller chooses
// the columns.
inline void PrepareSlotOne(station::Station& st, const std::string& tag) {
    core::InitSharedState(st.s());
    core::SharedState& s = st.s();
    core::SensorSlot& sl = s.slot[1];
    sl.enableSensor = 1;
    sl.displayName = "Sensor1";
    sl.displaySetValue = 120.0;
    sl.displayTolerance = 5.0;
    sl.sensorName = "Sensor1";
    sl.recordFileNameSens = BenchDirectory() + "/_Sensor1_" + tag + ".dat";
    ::close(::open(sl.recordFileNameSens.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    s.saveData = 1;
    s.record = {1200, 2300, 1100, 4000, 512, 1234, 17, 25, 1234, 56, 0, 123.4, 5.6};
    for (int i = 0; i < core::kValueHistory; ++i) {
        recording::SetDataSensor(st, 1);
    }
}

}  // namespace vantorel::bench
