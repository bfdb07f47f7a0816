/*
 * Delays the end of the event loop while transfers run. The first close request stores the display
 * callback, starts the clock and polls; each poll either reports the number still running or goes
 * on to quitNow. A second request goes there directly. Both ways end in one queued call of quit_.
 */
#include "program_closing.h"

#include "Logger.h"
#include "transfer_threads.h"

#include <QCoreApplication>

LOG_CATEGORY("main")

namespace
{
constexpr int kPollMs = 200;
} // namespace

ProgramClosing &ProgramClosing::instance()
{
    static ProgramClosing closing;
    return closing;
}

ProgramClosing::ProgramClosing() : quit_([] { QCoreApplication::quit(); })
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &ProgramClosing::poll);
}

void ProgramClosing::resetForTest()
{
    poll_.stop();
    show_ = nullptr;
    quit_ = [] { QCoreApplication::quit(); };
    closing_ = false;
    quitting_ = false;
}

void ProgramClosing::requestClose(const Show &show)
{
    if (closing_) {
        // Asked again: the user will not wait for the cameras.
        const QStringList unfinished = TransferThreads::unfinishedSerials();
        if (!unfinished.isEmpty()) {
            LOG_WARNING("(apit) closed again while transfers run: %s",
                        qUtf8Printable(unfinished.join(QStringLiteral(", "))));
        }
        quitNow();
        return;
    }
    closing_ = true;
    show_ = show;
    since_.start();
    const QStringList unfinished = TransferThreads::unfinishedSerials();
    if (!unfinished.isEmpty()) {
        LOG_INFO("(apit) closing waits for the transfers of %s", qUtf8Printable(unfinished.join(QStringLiteral(", "))));
    }
    // Polled at once instead of after 200 ms: with no transfer running this already quits, and
    // quitting_ then keeps the timer from starting.
    poll();
    if (!quitting_) {
        poll_.start();
    }
}

void ProgramClosing::poll()
{
    const int running = TransferThreads::count();
    // The limit is 15 * 60 * 1000 = 900000 ms; from then on the program quits even with transfers
    // running.
    if (running > 0 && since_.elapsed() < kTransferWaitMs) {
        if (show_) {
            show_(running);
        }
        return;
    }
    if (running > 0) {
        LOG_WARNING("(apit) closing stopped waiting for the transfers of %s",
                    qUtf8Printable(TransferThreads::unfinishedSerials().join(QStringLiteral(", "))));
    }
    quitNow();
}

void ProgramClosing::quitNow()
{
    poll_.stop();
    if (show_) {
        show_(0);
    }
    // A further close request shows the state again but must not queue a second quit.
    if (quitting_) {
        return;
    }
    quitting_ = true;
    // After the window has painted its closing state: the stop steps may
    // keep this thread busy for a while.
    QTimer::singleShot(0, this, [this] {
        // Read when the queued call runs, so a quit function set in between is the one used.
        if (quit_) {
            quit_();
        }
    });
}
