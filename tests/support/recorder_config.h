// A configuration for the headless recorder in a test's own temporary directory: data saved there
// under automatic names, with the GF column, in counted recording of 2 cycles a second apart.
// Tests change what they need in `cfg` and write it with Save().
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "config/configuration.h"

namespace vantorel::testing {

class RecorderConfigTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Writes the configuration to run.cfg in the directory; returns its path.
    QString Save();

    QTemporaryDir dir;
    config::Configuration cfg;
};

}  // namespace vantorel::testing
