// Configuration file and INI store speed: a full configuration's save and load, and reading a large
// file (1,000 sections of 50 items) beside QSettings' INI format reading the same file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "config/config_file.h"
#include "config/inifile/ini_store.h"

using namespace vantorel;

namespace {

constexpr int kSections = 1000;
constexpr int kItems = 50;

QTemporaryDir& Directory() {
    static QTemporaryDir dir;
    return dir;
}

config::Configuration FullConfiguration() {
    config::Configuration cfg;
    for (int n = 1; n <= 8; ++n) {
        cfg.sensor[n].enable = 1;
        cfg.sensor[n].setValue = 12.5 * n;
        cfg.sensor[n].tolerance = 0.25;
        cfg.sensor[n].ipAddress = "192.168.0." + std::to_string(100 + n);
    }
    for (int n = 1; n <= 10; ++n) {
        cfg.product.enable[n] = 1;
        cfg.product.text[n] = "Product parameter " + std::to_string(n);
    }
    cfg.output.directory = "/var/lib/vantorel/data/a rather long directory name for the output files/2024";
    return cfg;
}

// The large file, written once: "[Section N]" with items "Item M = "text N.M"".
const std::string& LargeFile() {
    static const std::string path = [] {
        ini::IniStore store;
        for (int s = 0; s < kSections; ++s) {
            const std::string section = "Section " + std::to_string(s);
            for (int i = 0; i < kItems; ++i) {
                store.PutString(section, "Item " + std::to_string(i),
                                "text " + std::to_string(s) + "." + std::to_string(i));
            }
        }
        const std::string file = Directory().filePath("large.ini").toStdString();
        store.WriteToFile(file);
        return file;
    }();
    return path;
}

// QSettings keeps parsed files in a cache and skips reading a file that did not change, so every
// iteration gives the file a new modification time (untimed) to make both readers parse it.
void Touch(benchmark::State& state, const std::string& path, int iteration) {
    state.PauseTiming();
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(iteration % 1000));
    state.ResumeTiming();
}

void BM_ConfigurationSave(benchmark::State& state) {
    auto s = std::make_unique<core::SharedState>();
    s->file_name = Directory().filePath("save.cfg").toStdString();
    const config::Configuration cfg = FullConfiguration();
    for (auto _ : state) {
        benchmark::DoNotOptimize(config::SaveConfigurationFileToDisk(*s, cfg));
    }
}
BENCHMARK(BM_ConfigurationSave)->Unit(benchmark::kMicrosecond);

void BM_ConfigurationLoad(benchmark::State& state) {
    auto s = std::make_unique<core::SharedState>();
    s->file_name = Directory().filePath("load.cfg").toStdString();
    config::SaveConfigurationFileToDisk(*s, FullConfiguration());
    config::Configuration cfg;
    for (auto _ : state) {
        config::LoadConfigurationFileFromDisk(*s, cfg);
        benchmark::DoNotOptimize(cfg);
    }
}
BENCHMARK(BM_ConfigurationLoad)->Unit(benchmark::kMicrosecond);

void BM_LargeFileRead_IniStore(benchmark::State& state) {
    const std::string& path = LargeFile();
    int iteration = 0;
    for (auto _ : state) {
        Touch(state, path, ++iteration);
        ini::IniStore store;
        benchmark::DoNotOptimize(store.ReadFromFile(path));
        benchmark::DoNotOptimize(store.sections().size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LargeFileRead_IniStore)->Unit(benchmark::kMillisecond);

void BM_LargeFileRead_QSettings(benchmark::State& state) {
    const std::string& path = LargeFile();
    int iteration = 0;
    for (auto _ : state) {
        Touch(state, path, ++iteration);
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        benchmark::DoNotOptimize(settings.childGroups().size());  // the first access parses the file
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LargeFileRead_QSettings)->Unit(benchmark::kMillisecond);

// Reading every value after the parse, as a loader does.
void BM_LargeFileReadAll_IniStore(benchmark::State& state) {
    const std::string& path = LargeFile();
    int iteration = 0;
    std::string value;
    for (auto _ : state) {
        Touch(state, path, ++iteration);
        ini::IniStore store;
        store.ReadFromFile(path);
        for (int s = 0; s < kSections; ++s) {
            const std::string section = "Section " + std::to_string(s);
            for (int i = 0; i < kItems; ++i) {
                store.GetString(section, "Item " + std::to_string(i), value);
                benchmark::DoNotOptimize(value.data());
            }
        }
    }
}
BENCHMARK(BM_LargeFileReadAll_IniStore)->Unit(benchmark::kMillisecond);

void BM_LargeFileReadAll_QSettings(benchmark::State& state) {
    const std::string& path = LargeFile();
    int iteration = 0;
    for (auto _ : state) {
        Touch(state, path, ++iteration);
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        for (int s = 0; s < kSections; ++s) {
            const QString section = QStringLiteral("Section %1/").arg(s);
            for (int i = 0; i < kItems; ++i) {
                benchmark::DoNotOptimize(settings.value(section + QStringLiteral("Item %1").arg(i)));
            }
        }
    }
}
BENCHMARK(BM_LargeFileReadAll_QSettings)->Unit(benchmark::kMillisecond);

// 10 MB inputs of the kinds that could make a reader slow: one huge line, a section per line, zero
// bytes only, and one value split into a quarter of a million pieces.
std::string HostileInput(int kind) {
    constexpr std::size_t kSize = 10 << 20;
    std::string text;
    text.reserve(kSize + 64);
    switch (kind) {
        case 0:
            text = "[s]\r\nv = " + std::string(kSize, 'x');
            break;
        case 1:
            for (int n = 0; text.size() < kSize; ++n) {
                text += "[Sensor " + std::to_string(n) + "]\r\n";
            }
            break;
        case 2:
            text.assign(kSize, '\0');
            break;
        default:
            text = "[s]\r\n";
            for (int n = 1; text.size() < kSize; ++n) {
                text += "Output Directory Line" + std::to_string(n) + " = \"abcdefgh\"\r\n";
            }
    }
    return text;
}

void BM_HostileInput_IniStore(benchmark::State& state) {
    const std::string text = HostileInput(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ini::IniStore store;
        benchmark::DoNotOptimize(store.ReadFromBytes(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel(
        std::array{"one line", "100k+ sections", "zero bytes", "one value in pieces"}[state.range(0)]);
}
BENCHMARK(BM_HostileInput_IniStore)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // also sets the C locale from the environment, as the station does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
