// A TCP relay on loopback between a client and a server port, for tests that break a connection
// while both ends stay up: Cut() closes every connection it carries (both sides see the peer close,
// as when a router or a NAT entry drops them), and new connections are carried again at once.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorel::testing {

class TcpRelay {
  public:
    // Listens on a free loopback port and relays each connection to 127.0.0.1:`targetPort`.
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    [[nodiscard]] int port() const { return m_port; }
    // Closes every connection carried now.
    void Cut();
    // Connections accepted so far.
    [[nodiscard]] int accepted() const { return m_accepted.load(); }

  private:
    struct Pair {
        int client = -1;
        int server = -1;
    };
    void Run();

    int m_targetPort = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};  // a byte here makes the relay thread look at m_cut and m_stop
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace vantorel::testing
