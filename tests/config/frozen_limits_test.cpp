// The frozen control limits file: entries set and removed per slot without touching the others,
// read back exactly, matched only by sensor name and set value, and a damaged entry left out.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "config/frozen_limits.h"
#include "stats/capability.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;
using vantorel::testing::ReadBytes;
using vantorel::testing::TemporaryFiles;
using vantorel::testing::WriteBytes;

namespace {

config::FrozenLimits Entry(const std::string& name, double setValue, double centre, double mr) {
    config::FrozenLimits e;
    e.sensorName = name;
    e.setValue = setValue;
    e.centre = centre;
    e.meanMovingRange = mr;
    e.frozenAt = "2026-12-13 15:20:11";
    return e;
}

TEST(FrozenLimits, SlotsAreSetAndRemovedOneAtATimeAndReadBackExactly) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("ControlLimits.cfg").toStdString();
    EXPECT_FALSE(config::LoadFrozenLimits(path).damaged);  // no file: no entries, no complaint

    // A centre with more digits than a display shows must come back as it was frozen.
    ASSERT_EQ(config::SaveFrozenLimits(path, 3, Entry("Tank \"A\"", 10.2, 10.123456789012345, 0.1772)), 0);
    ASSERT_EQ(config::SaveFrozenLimits(path, 1, Entry("Line C", 12.0, 12.01, 0.4)), 0);
    config::FrozenLimitsLoad load = config::LoadFrozenLimits(path);
    EXPECT_FALSE(load.damaged) << load.problem;
    ASSERT_TRUE(load.table[3]);
    EXPECT_EQ(load.table[3]->sensorName, "Tank \"A\"");
    EXPECT_EQ(load.table[3]->setValue, 10.2);
    EXPECT_EQ(load.table[3]->centre, 10.123456789012345);
    EXPECT_EQ(load.table[3]->meanMovingRange, 0.1772);
    EXPECT_EQ(load.table[3]->frozenAt, "2026-12-13 15:20:11");
    ASSERT_TRUE(load.table[1]);
    EXPECT_FALSE(load.table[2]);

    // Freezing again replaces the slot's entry; clearing removes it and nothing else.
    ASSERT_EQ(config::SaveFrozenLimits(path, 3, Entry("Tank B", 5.0, 5.1, 0.2)), 0);
    ASSERT_EQ(config::SaveFrozenLimits(path, 1, std::nullopt), 0);
    load = config::LoadFrozenLimits(path);
    EXPECT_FALSE(load.table[1]);
    ASSERT_TRUE(load.table[3]);
    EXPECT_EQ(load.table[3]->sensorName, "Tank B");
    EXPECT_EQ(ReadBytes(path).find("Line C"), std::string::npos);
    EXPECT_EQ(ReadBytes(path).find("[Slot 3]"), ReadBytes(path).rfind("[Slot 3]"));  // one section
    EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());

    const std::optional<stats::ImrLimits> limits = config::LimitsOf(*load.table[3]);
    ASSERT_TRUE(limits);
    EXPECT_DOUBLE_EQ(limits->upper, 5.1 + 3.0 * 0.2 / stats::kD2);
}

TEST(FrozenLimits, AnEntryAppliesOnlyToItsSensorNameAndSetValue) {
    const config::FrozenLimits e = Entry("Tank A", 10.2, 10.0, 0.2);
    struct Case {
        const char* name;
        double setValue;
        bool applies;
        const char* why;
    } cases[] = {
        {"Tank A", 10.2, true, "both the same"},
        {"Tank A", 10.2000001, true, "the same at the three decimals the configuration keeps"},
        {"Tank A", 10.201, false, "another set value"},
        {"Tank B", 10.2, false, "another sensor"},
        {"tank a", 10.2, false, "names are compared as written"},
        {"", 10.2, false, "a slot without a name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config::FrozenLimitsMatch(e, c.name, c.setValue), c.applies) << c.why;
    }
}

TEST(FrozenLimits, AnIncompleteOrUnusableEntryIsLeftOutAndReported) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("ControlLimits.cfg").toStdString();
    WriteBytes(path,
               "[Slot 1]\r\nSensor Name = \"A\"\r\nSet Value = 5\r\nCentre = 5\r\nMean Moving Range = 0.2\r\n"
               "[Slot 2]\r\nSensor Name = \"B\"\r\nSet Value = 5\r\nCentre = 5\r\n"  // no MR-bar
               "[Slot 4]\r\nSensor Name = \"D\"\r\nSet Value = 5\r\nCentre = x\r\nMean Moving Range = 1\r\n"
               "[Slot 5]\r\nSensor Name = \"E\"\r\nSet Value = 5\r\nCentre = 5\r\nMean Moving Range = 0\r\n"
               "[Other]\r\nKept = 1\r\n");
    const config::FrozenLimitsLoad load = config::LoadFrozenLimits(path);
    EXPECT_TRUE(load.damaged);
    EXPECT_TRUE(load.table[1]);
    EXPECT_FALSE(load.table[2]);
    EXPECT_FALSE(load.table[4]);
    EXPECT_FALSE(load.table[5]);  // MR-bar 0 gives no limits
    for (const char* slot : {"[Slot 2]", "[Slot 4]", "[Slot 5]"}) {
        EXPECT_NE(load.problem.find(slot), std::string::npos) << load.problem;
    }
    // A save keeps what it does not own.
    ASSERT_EQ(config::SaveFrozenLimits(path, 1, std::nullopt), 0);
    EXPECT_NE(ReadBytes(path).find("[Other]\r\nKept = 1\r\n"), std::string::npos);

    // A directory in the file's place cannot be read: reported, no entries.
    QTemporaryDir other;
    const std::string blocked = other.filePath("ControlLimits.cfg").toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(blocked)));
    EXPECT_TRUE(config::LoadFrozenLimits(blocked).damaged);
    EXPECT_NE(config::SaveFrozenLimits(blocked, 1, Entry("A", 1, 1, 1)), 0);
}

}  // namespace
