// The cost of one reply on the station's side: the live evaluation of a slot with a full history
// and the appended line of its output file, against the floor of any appended line (open, one
// write of a line of the same length, close, in the same directory). Allocations are counted by
// replacing the global operator new, so "allocs_per_reply" must stay 0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "bench/null_view.h"
#include "bench/reply_station.h"
#include "recording/live_eval.h"
#include "recording/output_files.h"
#include "station/station.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace vantorel;

using bench::BenchDirectory;
using bench::NullView;

// A station whose slot 1 saves the given columns into a fresh file of the bench directory, with
// a full history so every reply walks all 1000 values.
struct Fixture {
    NullView view;
    station::Station st;

    explicit Fixture(int columns) {
        st.view = &view;
        bench::PrepareSlotOne(st, std::to_string(columns));
        core::SharedState& s = st.s();
        if (columns == 9) {
            for (int k = 1; k <= 9; ++k) {
                s.saveDataColumn[k] = 1;
            }
        } else {
            s.saveDataColumn[6] = 1;
            s.saveDataColumn[9] = 1;
        }
    }

    // The length of one data line as the station writes it.
    std::size_t LineLength() {
        const std::string& path = st.s().slot[1].recordFileNameSens;
        const auto before = std::filesystem::file_size(path);
        recording::WriteDataToFile(st, 1);
        return static_cast<std::size_t>(std::filesystem::file_size(path) - before);
    }
};

void BM_Reply(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    core::SharedState& s = f.st.s();
    uint16_t word = 1000;
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        word = static_cast<uint16_t>(word == 1400 ? 1000 : word + 1);
        s.record.dataGf = word;
        s.record.dataGfDouble = word / 10.0;
        recording::SetDataSensor(f.st, 1);
        recording::WriteDataToFile(f.st, 1);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_reply"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) / iterations;
    state.counters["lost_lines"] = static_cast<double>(s.slot[1].lostLines);
}
BENCHMARK(BM_Reply)->Arg(2)->Arg(9)->ArgName("columns");

void BM_SetDataSensorOnly(benchmark::State& state) {
    Fixture f(9);
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        recording::SetDataSensor(f.st, 1);
    }
    state.counters["allocs_per_reply"] = static_cast<double>(g_allocations.load() - allocationsBefore) /
                                         static_cast<double>(state.iterations());
}
BENCHMARK(BM_SetDataSensorOnly);

// The floor: open in append mode, one write of a whole line of the same length, close.
void BM_AppendFloor(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    const std::string line(f.LineLength() - 2, 'x');
    const std::string text = line + "\r\n";
    const std::string path = BenchDirectory() + "/floor_" + std::to_string(state.range(0)) + ".dat";
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
        ::close(fd);
    }
    state.counters["line_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_AppendFloor)->Arg(2)->Arg(9)->ArgName("columns");

}  // namespace

BENCHMARK_MAIN();
