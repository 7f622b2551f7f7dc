// The server address history: the record file and the rules of the list.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "sensorlink/address_history.h"

namespace vantorel::sensorlink {
namespace {

std::vector<std::string> Addresses(int from, int to) {
    std::vector<std::string> list;
    for (int i = from; i <= to; ++i) {
        list.push_back("10.0.0." + std::to_string(i));
    }
    return list;
}

TEST(AddressHistory, CommittingMovesToTheTopAndKeepsTen) {
    std::vector<std::string> history = {"a", "b", "c", "d"};
    RememberAddress(history, "c");  // already third: moves up, no duplicate
    EXPECT_EQ(history, (std::vector<std::string>{"c", "a", "b", "d"}));
    history = Addresses(1, 10);
    RememberAddress(history, "new");
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "new");
    EXPECT_EQ(history.back(), "10.0.0.9");  // the oldest, 10.0.0.10, is gone
}

TEST(AddressHistory, TheFileHoldsPaddedRecordsNewestFirstAndReadsBack) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("IPComboBox.ini").toStdString();
    EXPECT_TRUE(LoadAddressHistory(path).empty());  // no file: an empty list

    std::vector<std::string> history = Addresses(1, 10);
    RememberAddress(history, "sensor.example");
    ASSERT_TRUE(SaveAddressHistory(path, history));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 10 * 102);
    EXPECT_EQ(bytes.left(14), QByteArray("sensor.example"));
    EXPECT_EQ(bytes.mid(14, 86), QByteArray(86, '\0'));
    EXPECT_EQ(bytes.mid(100, 2), QByteArray("\r\n"));
    EXPECT_EQ(LoadAddressHistory(path), history);
}

// Found by fuzzing: an address with a line end in it was saved as it was; read back line by line,
// its record split in two and every record after it was read from the wrong place.
TEST(AddressHistory, AnAddressWithALineEndKeepsTheOtherRecordsInPlace) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/IPComboBox.ini").toStdString();
    const std::vector<std::string> history = {"10.0.0.1\r\n10.0.0.9", "10.0.0.2\r", "10.0.0.3", "\n10.0.0.4"};
    ASSERT_TRUE(SaveAddressHistory(path, history));
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), 4 * 102);
    EXPECT_EQ(LoadAddressHistory(path), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
}

TEST(AddressHistory, ForeignFilesAreReadByTheRecordCount) {
    QTemporaryDir dir;
    const QString path = dir.filePath("IPComboBox.ini");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto record = [](const QByteArray& text, const char* end) {
        QByteArray r = text;
        r.append(QByteArray(100 - text.size(), '\0'));
        return r + end;
    };
    // Three records with one-byte line ends, an empty one skipped.
    write(record("first", "\n") + record("", "\n") + record("second", "\n") + record("third", "\n"));
    EXPECT_EQ(LoadAddressHistory(path.toStdString()), (std::vector<std::string>{"first", "second", "third"}));
    // A file shorter than one record holds none; a line longer than a record keeps 99 characters.
    write("short\n");
    EXPECT_TRUE(LoadAddressHistory(path.toStdString()).empty());
    write(QByteArray(250, 'x') + "\n");
    const auto long_ = LoadAddressHistory(path.toStdString());
    ASSERT_EQ(long_.size(), 1u);
    EXPECT_EQ(long_[0].size(), 99u);
}

}  // namespace
}  // namespace vantorel::sensorlink
