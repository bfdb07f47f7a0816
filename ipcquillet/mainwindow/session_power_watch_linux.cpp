/*
 * Turns logind's D-Bus signals into the Qt signals of the watch. The constructor subscribes to the
 * sleep signal first and only then asks for the session path. The lock signal is subscribed when
 * that reply arrives, so a lock before then is not reported.
 */
#include "session_power_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>

#include "Logger.h"

LOG_CATEGORY("main")

namespace
{
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kOwnSessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
} // namespace

SessionPowerWatch::SessionPowerWatch(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        LOG_INFO("(frmiqc) no system bus: power and session events are not followed");
        return;
    }
    // The slot is looked up by this signature text at run time, so renaming it or changing its
    // parameter breaks the subscription without a compile error.
    active_ = bus.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool)));
    if (!active_) {
        LOG_INFO("(frmiqc) logind not reachable: power and session events are not followed");
        return;
    }
    watchOwnSession();
}

void SessionPowerWatch::watchOwnSession()
{
    // The session of this process; asked without waiting, so a slow bus
    // never holds the window back.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("GetSessionByPID"));
    // GetSessionByPID takes an unsigned 32-bit argument. The 64-bit value of applicationPid()
    // would be sent as another D-Bus type and not match.
    call << quint32(QCoreApplication::applicationPid());
    // The parent deletes the watcher if the watch goes away before the reply comes.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        QDBusPendingReply<QDBusObjectPath> reply = *finished;
        // Deleted later because this lambda runs inside the watcher's own signal.
        finished->deleteLater();
        // Outside a login session (a service, a test) the caller's own
        // session path still names the session logind attributes to us.
        const QString path = reply.isValid() ? reply.value().path() : kOwnSessionPath;
        QDBusConnection::systemBus().connect(kService, path, kSessionInterface, QStringLiteral("Lock"), this,
                                             SLOT(onSessionLock()));
    });
}

// logind sends true just before the sleep and false after waking up.
void SessionPowerWatch::onPrepareForSleep(bool start)
{
    if (start)
        emit sig_suspending();
    else
        emit sig_resumed();
}

void SessionPowerWatch::onSessionLock()
{
    emit sig_sessionLocked();
}
