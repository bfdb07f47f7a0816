#pragma once
// Ends the event loop normally when the session or a service manager asks the
// program to end (SIGTERM, SIGHUP, SIGINT), so that the workers stop and the
// settings and passwords are written as at a normal exit. A second such
// signal ends the process at once (the default action is back after the first).
//
// Threads: made and destroyed in the GUI thread while the event loop runs; the
// signal handler only writes one byte to a pipe.
#include <QObject>

class QSocketNotifier;

class QuitOnSignal : public QObject
{
    Q_OBJECT

  public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    // The signal that asked for the end, or 0.
    static int receivedSignal();

  private:
    void onSignalled();

    QSocketNotifier *notifier_ = nullptr;
};
