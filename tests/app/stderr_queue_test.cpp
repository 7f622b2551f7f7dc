// The recorder's stderr queue on a real pipe that takes nothing: writers never wait, lines beyond
// the queue's 64 KiB are left out and their number is said in their place once the pipe takes
// lines again, and the end gives the pipe at most its 2 s.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <thread>

#include "app/stderr_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pipe whose write end is filled to its last byte; `fd` is a second descriptor of that end, the
// one the queue takes over as the process's stderr.
struct FullPipe {
    int ends[2] = {-1, -1};
    int fd = -1;
    FullPipe() {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        fd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
    }
    void Fill() const {
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        static const std::string block(65536, '#');
        while (::write(ends[1], block.data(), block.size()) > 0) {
        }
        while (::write(ends[1], "#", 1) == 1) {
        }
    }
    ~FullPipe() {
        for (int end : {ends[0], ends[1], fd}) {
            ::close(end);
        }
    }
};

bool WriteLine(int fd, const std::string& line) {
    return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

TEST(StderrQueue, LinesBeyondTheQueueAreCountedWhereTheyWentMissing) {
    FullPipe pipe;
    vantorel::app::StderrQueue queue(pipe.fd);
    ASSERT_TRUE(queue.active());
    pipe.Fill();
    // 2000 lines of 100 bytes: far more than the queue holds, none of them waits.
    const auto start = Clock::now();
    const int written = 2000;
    for (int i = 0; i < written; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(99, '.');
        ASSERT_TRUE(WriteLine(pipe.fd, line + "\n"));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    for (int i = 0; i < 500 && queue.DroppedLines() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(queue.DroppedLines(), 0u);

    // The reader comes back: it gets the filling, the queued lines, then the count of the rest.
    ::fcntl(pipe.ends[0], F_SETFL, O_NONBLOCK);
    std::string received;
    char buffer[65536];
    const auto read = [&] {
        for (ssize_t n; (n = ::read(pipe.ends[0], buffer, sizeof(buffer))) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    };
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (received.find("left out of stderr") == std::string::npos && Clock::now() < deadline) {
        read();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WriteLine(pipe.fd, "after the reader came back\n"));
    queue.Finish();
    read();

    const QStringList lines = QString::fromStdString(received.substr(received.find_first_not_of('#')))
                                  .split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), "after the reader came back");
    const QRegularExpressionMatch notice =
        QRegularExpression(
            "^vantorel-recorder: (\\d+) lines were left out of stderr, which could not take them$")
            .match(lines[lines.size() - 2]);
    ASSERT_TRUE(notice.hasMatch()) << lines[lines.size() - 2].toStdString();
    const int dropped = notice.captured(1).toInt();
    EXPECT_EQ(static_cast<unsigned long long>(dropped), queue.DroppedLines());
    // Whole lines, the first ones in order: as many as 64 KiB hold, and with the rest counted.
    const int queued = static_cast<int>(lines.size()) - 2;
    EXPECT_EQ(queued, static_cast<int>(vantorel::app::StderrQueue::kCapacity / 100));
    for (int i = 0; i < queued; ++i) {
        ASSERT_TRUE(lines[i].startsWith(QStringLiteral("line %1 .").arg(i))) << lines[i].toStdString();
        ASSERT_EQ(lines[i].size(), 99);
    }
    EXPECT_EQ(queued + dropped, written);
}

TEST(StderrQueue, TheEndGivesAStderrThatTakesNothingTwoSeconds) {
    FullPipe pipe;
    auto queue = std::make_unique<vantorel::app::StderrQueue>(pipe.fd);
    ASSERT_TRUE(queue->active());
    pipe.Fill();
    ASSERT_TRUE(WriteLine(pipe.fd, "Summary that nobody reads\n"));
    const auto start = Clock::now();
    queue->Finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 4.0);
    // Afterwards the descriptor leads where it cannot block: a late write (as at exit) returns.
    char byte = 'x';
    const auto late = Clock::now();
    [[maybe_unused]] const ssize_t n = ::write(pipe.fd, &byte, 1);
    EXPECT_LT(Clock::now() - late, std::chrono::milliseconds(500));
    queue.reset();
}

}  // namespace
