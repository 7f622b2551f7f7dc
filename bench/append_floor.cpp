// The I/O floor of the output files: replays the data lines of a recorded file as a bare
// open-append-close of each line, for a given time, into a file in a given directory, and prints
// the lines written per second. The station's own cost per line is measured against this.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: append-floor LINES_FILE OUTPUT_FILE SECONDS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line + "\n");  // getline keeps the CR; the LF goes back on
        }
    }
    if (lines.empty()) {
        std::fprintf(stderr, "append-floor: no lines in %s\n", argv[1]);
        return 1;
    }
    const double seconds = std::stod(argv[3]);
    const auto start = std::chrono::steady_clock::now();
    long written = 0;
    double elapsed = 0.0;
    while (elapsed < seconds) {
        for (int i = 0; i < 256; ++i) {
            const std::string& line = lines[static_cast<std::size_t>(written) % lines.size()];
            const int fd = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0644);
            if (fd < 0 || ::write(fd, line.data(), line.size()) < 0) {
                std::perror("append-floor");
                return 1;
            }
            ::close(fd);
            ++written;
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("%.0f\n", written / elapsed);
    return 0;
}
