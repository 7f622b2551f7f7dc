#include "tests/support/broker_process.h"

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <csignal>

namespace vantorel::testing {

BrokerProcess::BrokerProcess(BrokerOptions options) : m_options(std::move(options)) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Should the test program die, the broker goes with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

BrokerProcess::~BrokerProcess() {
    Stop();
}

bool BrokerProcess::Start() {
    if (!m_dir.isValid()) {
        return false;
    }
    // Mosquitto can neither be given port 0 nor tell the port it chose: the first start takes a port
    // that is free now, which a test running in parallel may take before the broker binds it; then
    // it tries another. A later start keeps its port, which the test's clients were given.
    const bool choosePort = m_port == 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (choosePort) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                return false;
            }
            m_port = probe.serverPort();
        }
        const qsizetype logFrom = m_log.size();
        if (Launch()) {
            return true;
        }
        Stop();
        if (!choosePort || m_log.indexOf(QStringLiteral("Address already in use"), logFrom) < 0) {
            return false;
        }
    }
    return false;
}

bool BrokerProcess::Launch() {
    // Logged to stderr, which is not buffered, so the "running" line comes when it is written; no
    // debug lines (one per message), which would fill the pipe while nobody reads it. The
    // broker keeps the test's user (as root it would change to "mosquitto" and lose the files).
    const passwd* self = ::getpwuid(::getuid());
    QString config = QStringLiteral(
                         "listener %1 127.0.0.1\nlog_dest stderr\nlog_type error\nlog_type warning\nlog_type "
                         "notice\nlog_type information\npersistence false\nuser %2\n")
                         .arg(m_port)
                         .arg(QString::fromLocal8Bit(self ? self->pw_name : "root"));
    if (m_options.tls) {
        if (!MakeCertificates()) {
            return false;
        }
        config += "cafile " + m_dir.filePath("ca.crt") + "\ncertfile " + m_dir.filePath("server.crt") +
                  "\nkeyfile " + m_dir.filePath("server.key") + "\n";
    }
    if (!m_options.user.empty()) {
        const QString passwords = m_dir.filePath("passwords");
        QFile::remove(passwords);
        QProcess passwd;
        passwd.start("mosquitto_passwd", {"-c", "-b", passwords, QString::fromStdString(m_options.user),
                                          QString::fromStdString(m_options.password)});
        if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0) {
            return false;
        }
        config += "allow_anonymous false\npassword_file " + passwords + "\n";
    } else {
        config += "allow_anonymous true\n";
    }
    QFile file(m_dir.filePath("mosquitto.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        return false;
    }
    file.close();
    m_process.start("mosquitto", {"-c", file.fileName()});
    if (!m_process.waitForStarted(5000)) {
        return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine());
            m_log += line;
            if (line.contains(" running")) {
                return true;
            }
        }
        if (m_process.state() != QProcess::Running ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
    }
    m_log += QString::fromUtf8(m_process.readAll());
    return false;
}

bool BrokerProcess::MakeCertificates() {
    if (QFile::exists(m_dir.filePath("server.crt"))) {
        return true;
    }
    const QString d = m_dir.path() + "/";
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Vantorel test CA",
         "-keyout", d + "ca.key", "-out", d + "ca.crt"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", d + "server.key",
         "-out", d + "server.csr"},
        {"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
         "-CAcreateserial", "-days", "2", "-extfile", d + "san.cnf", "-out", d + "server.crt"},
    };
    QFile san(d + "san.cnf");
    if (!san.open(QIODevice::WriteOnly) || san.write("subjectAltName=IP:127.0.0.1\n") < 0) {
        return false;
    }
    san.close();
    for (const QStringList& args : steps) {
        QProcess openssl;
        openssl.start("openssl", args);
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            m_log += QString::fromUtf8(openssl.readAllStandardError());
            return false;
        }
    }
    return true;
}

void BrokerProcess::Stop() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_log += QString::fromUtf8(m_process.readAll());
}

}  // namespace vantorel::testing
