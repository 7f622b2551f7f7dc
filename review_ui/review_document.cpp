/*
 * Loads output files together with any run log found beside each, keeps every problem met while
 * reading, and picks each file's bands from its run log, a typed-in band and a configuration file.
 * Open appends to what is already loaded, and each change of the typed band or the configuration
 * chooses again the bands of every loaded file through ChooseAllBands.
 */
#include "review_ui/review_document.h"

#include <algorithm>
#include <filesystem>

namespace vantorel::review_ui {

bool ReviewDocument::Open(const std::vector<std::string>& paths) {
    bool allRead = true;
    for (const std::string& path : paths) {
        LoadedFile loaded;
        loaded.file = review::ReadRecordedFile(path);
        // The problems are kept even for a file whose header failed, so they can be shown though
        // the file is not added.
        m_problems.insert(m_problems.end(), loaded.file.problems.begin(), loaded.file.problems.end());
        if (!loaded.file.HeaderRead()) {
            allRead = false;
            continue;
        }
        const std::string logPath = review::RunLogPathFor(loaded.file);
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable path from throwing; it simply
        // counts as no log.
        if (!logPath.empty() && std::filesystem::is_regular_file(logPath, ec)) {
            loaded.log = review::ReadRunLog(logPath);
            m_problems.insert(m_problems.end(), loaded.log->problems.begin(), loaded.log->problems.end());
            if (const review::RunLogSlot* slot = review::SlotForFile(*loaded.log, loaded.file)) {
                // Stored as the slot's position in slotLogs, which Slot() turns back into a
                // pointer.
                loaded.logSlot = static_cast<int>(slot - loaded.log->slotLogs.data());
            }
        }
        m_files.push_back(std::move(loaded));
    }
    // The bands of files loaded by earlier calls are chosen again too.
    ChooseAllBands();
    return allRead;
}

void ReviewDocument::Clear() {
    // The typed band and the configuration stay set for files opened afterwards.
    m_files.clear();
    m_problems.clear();
}

void ReviewDocument::SetGivenBand(std::optional<review::Band> band) {
    m_given = band;
    ChooseAllBands();
}

std::string ReviewDocument::SetConfiguration(const std::string& path) {
    review::ConfiguredBands configured = review::ReadConfiguredBands(path);
    if (!configured.read) {
        // On failure the configuration in force before stays in force.
        return path + ": " + configured.problem;
    }
    m_configured = std::move(configured);
    m_configPath = path;
    ChooseAllBands();
    return {};
}

void ReviewDocument::ClearConfiguration() {
    m_configured.reset();
    m_configPath.clear();
    ChooseAllBands();
}

std::vector<std::string> ReviewDocument::ColumnNames() const {
    std::vector<std::string> names;
    for (const LoadedFile& f : m_files) {
        for (const std::string& name : f.file.columnNames) {
            // A linear search over the names found so far keeps them in first-seen order.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}

void ReviewDocument::ChooseAllBands() {
    for (LoadedFile& f : m_files) {
        f.bands = review::ChooseBands(f.file, f.log ? &*f.log : nullptr, m_given,
                                      m_configured ? &*m_configured : nullptr);
    }
}

}  // namespace vantorel::review_ui
