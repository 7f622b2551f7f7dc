// PLCs reading the station: `modbus-poll PORT CLIENTS RATE SECONDS` connects CLIENTS libmodbus
// clients to 127.0.0.1:PORT; each reads all eight slot blocks RATE times a second for SECONDS.
// For every slot read that holds a reading it takes the reading's age: the client's clock when the
// answer came minus the reading's time in the registers (seconds and milliseconds since 1970, the
// time the run took the reply), so the age is how late a client sees a reply, polling included.
// Prints one line: reads, ages p50 / p99 / max in ms, and the failed requests.
#include <modbus/modbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: modbus-poll PORT CLIENTS RATE SECONDS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const int rate = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    std::mutex mutex;
    std::vector<int64_t> ages;
    std::atomic<int> failed = 0;
    std::vector<std::thread> threads;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
            modbus_set_response_timeout(ctx, 2, 0);
            if (modbus_connect(ctx) != 0) {
                std::fprintf(stderr, "connect: %s\n", modbus_strerror(errno));
                ++failed;
                modbus_free(ctx);
                return;
            }
            std::vector<int64_t> mine;
            auto next = std::chrono::steady_clock::now();
            while (next < end) {
                for (int slot = 1; slot <= 8; ++slot) {
                    uint16_t r[21];
                    if (modbus_read_input_registers(ctx, 100 * slot, 21, r) != 21) {
                        ++failed;
                        continue;
                    }
                    const int64_t now = NowMs();
                    const uint32_t counter = (uint32_t{r[15]} << 16) | r[16];
                    if (counter == 0) {
                        continue;  // no reading in this run yet
                    }
                    const int64_t taken = ((int64_t{r[18]} << 16) | r[19]) * 1000 + r[20];
                    mine.push_back(now - taken);
                }
                next += std::chrono::microseconds(1000000 / rate);
                std::this_thread::sleep_until(next);
            }
            modbus_close(ctx);
            modbus_free(ctx);
            const std::lock_guard lock(mutex);
            ages.insert(ages.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    if (ages.empty()) {
        std::printf("reads 0, failed %d\n", failed.load());
        return 1;
    }
    std::sort(ages.begin(), ages.end());
    const auto at = [&](double q) {
        return ages[std::min(ages.size() - 1, static_cast<std::size_t>(q * ages.size()))];
    };
    std::printf("reads %zu, age p50 %lld ms, p99 %lld ms, max %lld ms, failed %d\n", ages.size(),
                static_cast<long long>(at(0.50)), static_cast<long long>(at(0.99)),
                static_cast<long long>(ages.back()), failed.load());
    return 0;
}
