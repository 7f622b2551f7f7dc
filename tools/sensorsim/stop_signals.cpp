// Self-pipe: the handler only writes a byte (async-signal-safe); the event loop reads it and quits.
#include "tools/sensorsim/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace vantorel::sensorsim {

namespace {

int g_pipe[2] = {-1, -1};

void OnStopSignal(int) {
    // errno is saved and restored because write() may change it while the interrupted code is
    // still relying on it.
    const int saved = errno;
    const char byte = 1;
    // The result is ignored: if the pipe is full, a byte is already waiting, and that byte still
    // wakes the loop.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool QuitOnStopSignals(QObject* parent) {
    // Non-blocking, so the handler never stalls on a full pipe and the drain loop below ends at
    // empty instead of waiting.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        // Further signals after the first no longer call quit().
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupted resume.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace vantorel::sensorsim
