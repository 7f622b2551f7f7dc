// A loopback port where nothing listens, held for as long as the object lives: a socket bound to it
// without listening refuses every connection, and as the port stays bound no test running in
// parallel can be given it meanwhile (a port found free and closed again can be).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::testing {

class RefusingPort {
  public:
    RefusingPort() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // The port, or 0 when none could be bound.
    [[nodiscard]] int port() const { return m_port; }

  private:
    int m_socket = -1;
    int m_port = 0;
};

}  // namespace vantorel::testing
