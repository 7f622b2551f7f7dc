// A real Mosquitto broker for a test: started on a free loopback port (another one when a test
// running in parallel took it first) with a configuration of its
// own in a temporary directory, stopped (and started again on the same port) on request, and
// always ended with the test, even when the test fails or the test program dies.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace vantorel::testing {

struct BrokerOptions {
    // When set, anonymous clients are refused and this user needs this password.
    std::string user;
    std::string password;
    // TLS only, with a certificate for 127.0.0.1 signed by a certificate authority made for the
    // test (caFile()).
    bool tls = false;
};

class BrokerProcess {
  public:
    explicit BrokerProcess(BrokerOptions options = {});
    ~BrokerProcess();
    BrokerProcess(const BrokerProcess&) = delete;
    BrokerProcess& operator=(const BrokerProcess&) = delete;

    // Starts the broker and waits (up to 10 s) until it reports that it runs. The first start picks
    // a free port; later ones reuse it.
    bool Start();
    // Ends the broker (SIGTERM) and waits for it.
    void Stop();

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string url() const {
        return (m_options.tls ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(m_port);
    }
    [[nodiscard]] std::string caFile() const { return m_dir.filePath("ca.crt").toStdString(); }
    [[nodiscard]] QString log() const { return m_log; }

  private:
    // Starts the broker on m_port and waits until it runs.
    bool Launch();
    bool MakeCertificates();

    BrokerOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
    int m_port = 0;
};

}  // namespace vantorel::testing
