// How fast the review opens recorded files, beside the floor of the same machine: a plain loop that
// reads the same bytes in blocks and splits them into lines and fields, doing nothing else. Not a
// Google Benchmark program, since the figures that matter are a whole open and the peak memory of
// eight files held at once.
//   review-open make DIR [FILES [READINGS]]  writes FILES (8) output files of READINGS (1000000)
//                                            readings with GF and PP saved (about 40 MB each)
//   review-open one FILE [ROUNDS]            the floor and the reader, taking turns; best of ROUNDS (5)
//   review-open eight FILE...                every file read at once, one thread each; wall time and
//                                            the process's peak memory against the files' size
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "review/recorded_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int Make(const std::string& dir, int files, long readings) {
    std::mt19937 random(26);
    std::normal_distribution<double> gf(50.0, 2.0);
    for (int f = 1; f <= files; ++f) {
        const std::string path = dir + "/bench" + std::to_string(f) + "_Tank " + std::to_string(f) + ".dat";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        std::fprintf(out,
                     "\t\tData Monitoring Results \r\n\r\nSensor:\tTank %d\r\nParameter 1:\tbench%d\r\n\r\n"
                     "Date\tTime\tGF\tPP\t\r\n",
                     f, f);
        // 100 readings a second from 2026-12-12 00:00:00 on, GF in the wire's steps of 0.1.
        for (long i = 0; i < readings; ++i) {
            const long second = i / 100;
            const double value = std::max(0.0, std::round(gf(random) * 10.0) / 10.0);
            std::fprintf(out, "12-%02ld-2026\t%02ld:%02ld:%02ld\t%.6f\t1.200000\t\r\n", 12 + second / 86400,
                         second / 3600 % 24, second / 60 % 60, second % 60, value);
        }
        if (std::fclose(out) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

// The floor: read in blocks of 1 MiB (as the reader does) and split every line at its tabs.
long Floor(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> block(1 << 20);
    long fields = 0;
    long lines = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) {
        const char* p = block.data();
        const char* const end = p + n;
        while (p < end) {
            const char* newline =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* lineEnd = newline != nullptr ? newline : end;
            for (const char* tab; (tab = static_cast<const char*>(std::memchr(
                                       p, '\t', static_cast<std::size_t>(lineEnd - p)))) != nullptr;) {
                fields += tab - p > 0 ? 1 : 0;
                p = tab + 1;
            }
            p = lineEnd + 1;
            ++lines;
        }
    }
    ::close(fd);
    return fields + lines;
}

long FileSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return -1;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

int One(const std::string& path, int rounds) {
    const double megabytes = static_cast<double>(FileSize(path)) / 1e6;
    double floorBest = 1e9;
    double readerBest = 1e9;
    double readerFirst = 0.0;  // the first open, whose arrays take fresh pages from the system
    std::size_t readings = 0;
    long checksum = 0;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        checksum += Floor(path);
        floorBest = std::min(floorBest, Seconds(start));
        start = Clock::now();
        const vantorel::review::RecordedFile file = vantorel::review::ReadRecordedFile(path);
        const double took = Seconds(start);
        readerBest = std::min(readerBest, took);
        readerFirst = r == 0 ? took : readerFirst;
        readings = file.Size();
        if (!file.problems.empty()) {
            std::fprintf(stderr, "%s\n", vantorel::review::ProblemText(file.problems[0]).c_str());
            return 1;
        }
    }
    std::printf("file            %s (%.1f MB, %zu readings)\n", path.c_str(), megabytes, readings);
    std::printf("floor           %.3f s  %.0f MB/s  (read and split, best of %d; %ld pieces)\n", floorBest,
                megabytes / floorBest, rounds, checksum / rounds);
    std::printf("review reader   %.3f s  %.0f MB/s  (best of %d; the first %.3f s)\n", readerBest,
                megabytes / readerBest, rounds, readerFirst);
    std::printf("reader / floor  %.2f of the floor's speed (goal at least 0.50); open %s the 1.5 s goal\n",
                floorBest / readerBest, readerBest <= 1.5 ? "within" : "beyond");
    return 0;
}

int Eight(const std::vector<std::string>& paths) {
    long total = 0;
    for (const std::string& path : paths) {
        total += FileSize(path);
    }
    std::vector<vantorel::review::RecordedFile> files(paths.size());
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        threads.emplace_back([&, i] { files[i] = vantorel::review::ReadRecordedFile(paths[i]); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double wall = Seconds(start);
    std::size_t readings = 0;
    for (const auto& file : files) {
        readings += file.Size();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;  // ru_maxrss is in KiB
    std::printf("files           %zu at once, %.1f MB, %zu readings, read in %.3f s\n", paths.size(),
                static_cast<double>(total) / 1e6, readings, wall);
    std::printf("peak memory     %.1f MB = %.2f x the files' size (goal under 4)\n", peak / 1e6,
                peak / static_cast<double>(total));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc >= 3) {
        return Make(argv[2], argc > 3 ? std::atoi(argv[3]) : 8, argc > 4 ? std::atol(argv[4]) : 1000000);
    }
    if (mode == "one" && argc >= 3) {
        return One(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    }
    if (mode == "eight" && argc >= 3) {
        return Eight(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr,
                 "usage: review-open make DIR [FILES [READINGS]] | one FILE [ROUNDS] | eight FILE...\n");
    return 2;
}
