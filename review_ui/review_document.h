// The files a review window has open: each output file with the run log beside it and the bands
// its readings are judged by, and every problem met while reading them. The band source follows
// the command line's order: the run log, else a band typed in, else the configuration file chosen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "review/band.h"
#include "review/config_bands.h"
#include "review/file_bands.h"
#include "review/recorded_file.h"
#include "review/run_log.h"

namespace vantorel::review_ui {

struct LoadedFile {
    review::RecordedFile file;
    std::optional<review::RunLog> log;  // the run log beside the file, when there is one
    int logSlot = -1;                   // the log's slot that wrote the file, -1 for none
    review::FileBands bands;

    [[nodiscard]] const review::RunLogSlot* Slot() const {
        return log && logSlot >= 0 ? &log->slotLogs[static_cast<std::size_t>(logSlot)] : nullptr;
    }
};

class ReviewDocument {
  public:
    // Reads the files (and their run logs) and adds those that gave their header; the problems of
    // all of them are kept. False when one could not be opened or is not an output file.
    bool Open(const std::vector<std::string>& paths);
    void Clear();

    // The band of the files without a run log that names their slot; none to clear it.
    void SetGivenBand(std::optional<review::Band> band);
    // Takes the bands of the files without a run log band from a configuration file (the slot of
    // their sensor name). An empty text, or why the file could not be read.
    std::string SetConfiguration(const std::string& path);
    void ClearConfiguration();

    [[nodiscard]] const std::vector<LoadedFile>& Files() const { return m_files; }
    [[nodiscard]] const std::vector<review::Problem>& Problems() const { return m_problems; }
    [[nodiscard]] const std::optional<review::Band>& GivenBand() const { return m_given; }
    [[nodiscard]] const std::string& ConfigurationPath() const { return m_configPath; }
    // The saved columns of every file, in first-seen order.
    [[nodiscard]] std::vector<std::string> ColumnNames() const;

  private:
    void ChooseAllBands();

    std::vector<LoadedFile> m_files;
    std::vector<review::Problem> m_problems;
    std::optional<review::Band> m_given;
    std::optional<review::ConfiguredBands> m_configured;
    std::string m_configPath;
};

}  // namespace vantorel::review_ui
