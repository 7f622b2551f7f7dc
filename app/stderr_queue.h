// The recorder's stderr that never holds the recording up. Everything the process writes to the
// descriptor (its own messages, Qt's warnings, the libraries') goes into a pipe that a thread of
// its own empties at once into a queue of whole lines; the thread hands the queue on to the real
// stderr only as fast as that takes it. A reader that stalls costs lines, never the run.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel::app {

class StderrQueue {
  public:
    // Lines waiting for the real stderr take at most this many bytes; lines beyond it are left out
    // and their number is said in their place, once stderr takes lines again.
    static constexpr std::size_t kCapacity = 64 * 1024;
    // How long Finish (and the destructor) give the real stderr to take what is queued.
    static constexpr int kFinishMs = 2000;

    // Takes `fd` over (stderr by default). Without a pipe or a thread it leaves `fd` as it is.
    explicit StderrQueue(int fd = 2);
    ~StderrQueue();
    StderrQueue(const StderrQueue&) = delete;
    StderrQueue& operator=(const StderrQueue&) = delete;

    [[nodiscard]] bool active() const { return m_thread.joinable(); }

    // Gives the real stderr at most `timeoutMs` to take every queued line, then puts the real
    // stderr back on the descriptor, or, when it still takes nothing, a way to it that cannot
    // block (or /dev/null): later writes, as at exit, never hang the process either.
    void Finish(int timeoutMs = kFinishMs);

    // Lines left out because the queue was full, over the whole run.
    [[nodiscard]] unsigned long long DroppedLines() const;

  private:
    void Pump();
    void TakeInput(const char* data, std::size_t length);
    void AddLine(std::string line);
    // Writes queued lines while the real stderr takes them; false once it takes no more for now.
    bool WriteQueued();
    bool WriteOne(const std::string& line);

    int m_fd;
    int m_original = -1;  // the real stderr, as the process found it
    int m_target = -1;    // where queued lines go: the real stderr, non-blocking where possible
    bool m_targetIsSocket = false;
    bool m_targetNonBlocking = false;
    int m_input[2] = {-1, -1};  // the pipe now behind `fd`
    int m_wake[2] = {-1, -1};   // tells the thread to finish

    std::thread m_thread;
    mutable std::mutex m_mutex;  // guards the figures below that Finish and DroppedLines read
    bool m_drained = false;      // the thread ended with every line written
    unsigned long long m_droppedTotal = 0;

    // Used by the thread only.
    std::string m_partial;
    std::deque<std::string> m_queue;
    std::size_t m_queuedBytes = 0;
    unsigned long long m_droppedRun = 0;  // lines left out since the last line queued
    long long m_deadlineMs = -1;
};

}  // namespace vantorel::app
