/*
 * Runs one background thread that polls the listening socket, a self-pipe and both ends of each
 * relayed connection. For each accepted client it opens a connection to the target port and copies
 * bytes both ways. The test's thread talks to it only through atomics: Cut and the destructor set
 * a flag, then write a byte into the pipe, so poll returns at once instead of after its 1 s
 * timeout.
 */
#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::testing {

namespace {

int ConnectTo(int port) {
    // SOCK_CLOEXEC keeps these descriptors out of child processes started by the test.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

// Moves what `from` has to `to`; false when `from` closed or either side failed.
bool Forward(int from, int to) {
    char buffer[16384];
    // A read of 0 means the peer closed and -1 means a failure; both end the pair.
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    // Loops because write may take fewer bytes than offered. The sockets are blocking, so each
    // write waits until the receiver takes data.
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
        if (w <= 0) {
            return false;
        }
        done += w;
    }
    return true;
}

}  // namespace

TcpRelay::TcpRelay(int targetPort) : m_targetPort(targetPort) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On any failure m_port stays 0 and no thread starts.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        return;
    }
    // Binding with port 0 lets the kernel pick a free port, which getsockname reads back.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    // Setting m_stop before the wake byte makes sure the loop sees it when poll returns.
    m_stop = true;
    if (m_wake[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], "s", 1);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void TcpRelay::Cut() {
    m_cut = true;
    [[maybe_unused]] ssize_t n = ::write(m_wake[1], "c", 1);
}

void TcpRelay::Run() {
    std::vector<Pair> pairs;
    const auto close = [](Pair& p) {
        ::close(p.client);
        ::close(p.server);
        p.client = p.server = -1;
    };
    while (!m_stop) {
        // The poll list is rebuilt on every pass because pairs change. Index 0 is the listener and
        // 1 the pipe; pair i's client and server sit at 2+2i and 3+2i.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, just starts the pass again.
        if (::poll(fds.data(), fds.size(), 1000) < 0) {
            continue;
        }
        if (fds[1].revents & POLLIN) {
            char byte;
            // Reading one wake byte keeps the pipe from making poll return again for the same
            // request.
            [[maybe_unused]] ssize_t n = ::read(m_wake[0], &byte, 1);
        }
        // exchange clears the flag as it reads it, so one Cut closes only the pairs present now.
        // The continue skips forwarding, since fds no longer matches the emptied pairs.
        if (m_cut.exchange(false)) {
            for (Pair& p : pairs) {
                close(p);
            }
            pairs.clear();
            continue;
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            // POLLHUP and POLLERR also go through Forward, whose read then returns 0 or -1 and
            // closes the pair.
            if (((fromClient & (POLLIN | POLLHUP | POLLERR)) && !Forward(p.client, p.server)) ||
                ((fromServer & (POLLIN | POLLHUP | POLLERR)) && !Forward(p.server, p.client))) {
                close(p);
            }
        }
        // Closed pairs are removed only after the loop, so the indexes into fds stay aligned while
        // it runs.
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
        // Accepting after the forwarding loop keeps new pairs out of this pass, because fds has no
        // entries for them.
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ConnectTo(m_targetPort);
                // If the target refuses, the client is closed at once and is not counted in
                // m_accepted.
                if (server < 0) {
                    ::close(client);
                } else {
                    pairs.push_back({client, server});
                    ++m_accepted;
                }
            }
        }
    }
    // Remaining connections are closed when the thread ends; the destructor then closes the
    // listener and the pipe.
    for (Pair& p : pairs) {
        close(p);
    }
}

}  // namespace vantorel::testing
