#include "app/stderr_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

namespace vantorel::app {

namespace {

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string DroppedNotice(unsigned long long lines) {
    return "vantorel-recorder: " + std::to_string(lines) +
           " lines were left out of stderr, which could not take them\n";
}

}  // namespace

StderrQueue::StderrQueue(int fd) : m_fd(fd) {
    m_original = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (m_original < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(m_original, &info) == 0) {
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            // A description of our own, non-blocking, for the same pipe or terminal: the one the
            // process was given is shared (with stdout after 2>&1, with the shell), so its mode
            // stays as it is.
            const std::string self = "/proc/self/fd/" + std::to_string(m_original);
            m_target = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            m_targetNonBlocking = m_target >= 0;
        } else if (S_ISSOCK(info.st_mode)) {
            m_targetIsSocket = true;
        }
    }
    if (m_target < 0) {
        m_target = m_original;
    }
    if (::pipe2(m_input, O_CLOEXEC) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        CloseFd(m_input[0]);
        CloseFd(m_input[1]);
        return;
    }
    ::fcntl(m_input[0], F_SETFL, O_NONBLOCK);
    // Room for a burst of messages while the thread waits for its turn on a busy machine.
    ::fcntl(m_input[1], F_SETPIPE_SZ, 1 << 20);
    std::fflush(nullptr);
    if (::dup2(m_input[1], fd) < 0) {
        return;
    }
    CloseFd(m_input[1]);
    // Signals are the run's business; a broken pipe shows as EPIPE on the thread's own write.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    try {
        m_thread = std::thread([this] { Pump(); });
    } catch (...) {
        ::dup2(m_original, fd);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

StderrQueue::~StderrQueue() {
    Finish();
    CloseFd(m_input[0]);
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
    if (m_target != m_original) {
        CloseFd(m_target);
    }
    CloseFd(m_original);
}

void StderrQueue::Finish(int timeoutMs) {
    if (!m_thread.joinable()) {
        return;
    }
    std::fflush(nullptr);
    const int timeout = timeoutMs < 0 ? 0 : timeoutMs;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &timeout, sizeof(timeout));
    m_thread.join();
    bool drained = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        drained = m_drained;
    }
    if (drained) {
        ::dup2(m_original, m_fd);
    } else if (m_targetNonBlocking) {
        ::dup2(m_target, m_fd);
    } else if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, m_fd);
        ::close(null);
    }
}

unsigned long long StderrQueue::DroppedLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedTotal;
}

void StderrQueue::Pump() {
    char buffer[16384];
    const auto readInput = [&] {
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = ::read(m_input[0], buffer, sizeof(buffer));
            if (n > 0) {
                TakeInput(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    };
    bool targetStalled = false;  // the last write made no progress although poll said it could
    for (;;) {
        pollfd fds[3] = {{m_input[0], POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_target, POLLOUT, 0}};
        const bool waiting = !m_queue.empty();
        const nfds_t count = waiting && !targetStalled ? 3 : 2;
        const int polled = ::poll(fds, count, waiting && targetStalled ? 50 : -1);
        if (polled < 0 && errno != EINTR) {
            break;
        }
        targetStalled = false;
        if ((fds[0].revents & POLLIN) != 0) {
            readInput();
        }
        if ((fds[1].revents & POLLIN) != 0) {
            int timeout = 0;
            if (::read(m_wake[0], &timeout, sizeof(timeout)) == static_cast<ssize_t>(sizeof(timeout))) {
                m_deadlineMs = NowMs() + timeout;
            }
            break;
        }
        if (count == 3 && fds[2].revents != 0) {
            targetStalled = !WriteQueued();
        } else if (waiting && polled == 0) {
            WriteQueued();
        }
    }
    // Finishing: whatever was written before Finish is in the pipe; then the real stderr gets
    // until the deadline.
    readInput();
    if (!m_partial.empty()) {
        AddLine(m_partial + "\n");
        m_partial.clear();
    }
    if (m_droppedRun > 0) {
        std::string notice = DroppedNotice(m_droppedRun);
        m_queuedBytes += notice.size();
        m_queue.push_back(std::move(notice));
        m_droppedRun = 0;
    }
    while (!m_queue.empty()) {
        const long long left = m_deadlineMs - NowMs();
        if (left <= 0) {
            break;
        }
        pollfd out{m_target, POLLOUT, 0};
        const int polled = ::poll(&out, 1, static_cast<int>(left < 50 ? left : 50));
        if (polled > 0 || m_targetIsSocket) {
            WriteQueued();
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_drained = m_queue.empty();
}

void StderrQueue::TakeInput(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        m_partial += data[i];
        // A line without an end is cut where the queue could no longer hold it anyway.
        if (data[i] == '\n' || m_partial.size() >= kCapacity) {
            if (data[i] != '\n') {
                m_partial += '\n';
            }
            AddLine(std::move(m_partial));
            m_partial.clear();
        }
    }
}

void StderrQueue::AddLine(std::string line) {
    if (m_queuedBytes + line.size() > kCapacity) {
        ++m_droppedRun;
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_droppedTotal;
        return;
    }
    if (m_droppedRun > 0) {
        // Said where the lines went missing, and so as soon as stderr has taken what came before.
        std::string notice = DroppedNotice(m_droppedRun);
        m_queuedBytes += notice.size();
        m_queue.push_back(std::move(notice));
        m_droppedRun = 0;
    }
    m_queuedBytes += line.size();
    m_queue.push_back(std::move(line));
}

bool StderrQueue::WriteQueued() {
    bool progress = false;
    for (;;) {
        if (m_queue.empty() && m_droppedRun > 0) {
            // Everything before the gap has been taken: the count of the lines left out follows.
            std::string notice = DroppedNotice(m_droppedRun);
            m_queuedBytes += notice.size();
            m_queue.push_back(std::move(notice));
            m_droppedRun = 0;
        }
        if (m_queue.empty()) {
            break;
        }
        const std::string& line = m_queue.front();
        if (!WriteOne(line)) {
            return progress;
        }
        m_queuedBytes -= line.size();
        m_queue.pop_front();
        progress = true;
    }
    return true;
}

bool StderrQueue::WriteOne(const std::string& line) {
    // One write per line: a line of up to PIPE_BUF bytes reaches a pipe whole or not at all, so it
    // is never cut by the reply lines written to the same pipe meanwhile.
    if (!m_targetIsSocket && !m_targetNonBlocking) {
        pollfd out{m_target, POLLOUT, 0};
        if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) {
            if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                return true;  // nobody will ever read it: the line goes nowhere
            }
            return false;
        }
    }
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = 0;
        if (m_targetIsSocket) {
            n = ::send(m_target, line.data() + done, line.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else {
            n = ::write(m_target, line.data() + done, line.size() - done);
        }
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && done == 0) {
            return false;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest of a long line: wait for room rather than leave half a line.
            pollfd out{m_target, POLLOUT, 0};
            if (::poll(&out, 1, 100) == 1) {
                continue;
            }
        }
        return true;  // a broken or failing stderr: the line is lost either way
    }
    return true;
}

}  // namespace vantorel::app
