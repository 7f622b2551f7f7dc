/*
 * SetUp builds the fixture's default configuration, and Save writes it to the temporary directory
 * through the station's own configuration writer.
 */
#include "tests/support/recorder_config.h"

#include <memory>

#include "config/config_file.h"
#include "core/shared_state.h"

namespace vantorel::testing {

void RecorderConfigTest::SetUp() {
    // Without a temporary directory nothing can be saved, so the test stops here.
    ASSERT_TRUE(dir.isValid());
    cfg.output.saveData = 1;
    cfg.output.directory = dir.path().toStdString();
    cfg.output.automaticName = 1;
    cfg.output.saveColumn[6] = 1;  // GF
    cfg.record.mode = core::RecordMode::Counted;
    cfg.record.interval = 1;
    cfg.record.values = 2;
}

QString RecorderConfigTest::Save() {
    auto s = std::make_unique<core::SharedState>();
    s->file_name = (dir.path() + "/run.cfg").toStdString();
    // The SharedState only carries the target file name for the writer.
    EXPECT_EQ(config::SaveConfigurationFileToDisk(*s, cfg), 0);
    return QString::fromStdString(s->file_name);
}

}  // namespace vantorel::testing
