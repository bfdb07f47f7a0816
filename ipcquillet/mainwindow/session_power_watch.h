#pragma once
// The host's power and session events that the main window follows: the
// system going to sleep, waking up, and the user's session being locked.
// On Linux they come from logind over the system D-Bus; without a system bus
// (or without logind) the watch stays inactive and says so once in the log.
// Created and used in the GUI thread; signals arrive there.
#include <QObject>

class SessionPowerWatch : public QObject
{
    Q_OBJECT

  public:
    explicit SessionPowerWatch(QObject *parent = nullptr);

    // Whether the watch listens to the system bus.
    bool isActive() const { return active_; }

  signals:
    void sig_suspending();
    void sig_resumed();
    void sig_sessionLocked();

  private slots:
    void onPrepareForSleep(bool start);
    void onSessionLock();

  private:
    void watchOwnSession();
    bool active_ = false;
};
