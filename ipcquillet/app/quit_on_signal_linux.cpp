/*
 * Turns an end signal into a normal quit of the Qt event loop. The handler stores the signal
 * number and writes one byte into a socket pair. The notifier on the other end then wakes the GUI
 * thread, where onSignalled drains the pair, logs and quits, none of which a signal handler may do
 * itself.
 */
#include "quit_on_signal.h"

#include "Logger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

LOG_CATEGORY("main")

namespace
{
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};

void onQuitSignal(int signal)
{
    // write may change errno, which the interrupted code could be about to test.
    const int savedErrno = errno;
    g_received = signal;
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    // Non-blocking at both ends, so the handler cannot hang on a full buffer and the drain loop
    // ends once nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        LOG_WARNING("(apit) end signals not handled");
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::onSignalled);
    struct sigaction action {
    };
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kQuitSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

QuitOnSignal::~QuitOnSignal()
{
    // Default actions again before the pipe goes.
    for (int signal : kQuitSignals) {
        ::signal(signal, SIG_DFL);
    }
    // The notifier must go before its descriptor is closed, or it would watch a dead number.
    delete notifier_;
    for (int &fd : g_pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

int QuitOnSignal::receivedSignal()
{
    return g_received;
}

void QuitOnSignal::onSignalled()
{
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    LOG_INFO("(apit) end requested by signal %d", g_received.load());
    QCoreApplication::quit();
}
