#pragma once
// Shared instance of a pop-up: created on first use under a mutex, deleted
// while the application object still exists (a widget must not outlive it),
// so at exit the pop-ups go before QApplication does. A pop-up deleted with a
// window it was laid over is made anew on next use. GUI thread only.
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

template <typename Popup> class PopupInstance
{
  public:
    static Popup *get()
    {
        QMutexLocker lock(&mutex());
        if (self().isNull()) {
            if (!registered()) {
                registered() = true;
                qAddPostRoutine(&PopupInstance::release);
            }
            self() = new Popup;
        }
        return self().data();
    }

  private:
    static void release()
    {
        delete self().data();
        registered() = false;
    }
    static QPointer<Popup> &self()
    {
        static QPointer<Popup> instance;
        return instance;
    }
    static bool &registered()
    {
        static bool done = false;
        return done;
    }
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
};
