#pragma once
// Application-level signals between parts of the program that do not know
// each other (the update dialog, the NetSDK and search workers, the main
// window). One object per process, made on first use from any thread;
// receivers in the GUI thread get signals from workers queued.
#include <QObject>

class AppEvent : public QObject
{
    Q_OBJECT

  public:
    static AppEvent *Instance();

  signals:
    // The update dialog started the installer: the main window closes.
    void sig_exitProgram();
    // The NetSDK worker found the packet-capture service missing.
    void sig_npcapStartupException();
    // The search worker met a device that needs a newer protocol version.
    void sig_mismatchFwToolVersion();

  private:
    AppEvent() = default;
};
