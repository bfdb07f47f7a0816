/*
 * Forwards each call by method name to the upgrader object, directly or as a blocking queued call
 * depending on which thread that object lives in. Lists cross the boundary wrapped in QVariant and
 * are unwrapped here, while results come back through reference arguments on the caller's stack,
 * which works because the caller waits for the answer.
 */
#include "online_firmware_client.h"

#include <QMetaObject>
#include <QThread>

#include "firmware_online_upgrader.h"

namespace
{

// Blocking queued into the client's thread when it runs one; straight in
// when the client lives in the calling thread (a blocking queued call there
// would wait for itself).
Qt::ConnectionType callType(const QObject *target)
{
    return target->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
}

} // namespace

FirmwareServerClient::FirmwareServerClient(FirmwareOnlineUpgrader *upgrader) : upgrader_(upgrader)
{
    // Done in the constructor so that it precedes the first call: queued calls by name need
    // argument types known to Qt's meta-object system.
    registerFirmwareMetaTypes();
}

bool FirmwareServerClient::getRealtimeFirmwareVersions(UrlFirmwareList &firmwares)
{
    bool ok = false;
    QVariant list;
    QMetaObject::invokeMethod(upgrader_, "getRealtimeFirmwareVersions", callType(upgrader_), Q_RETURN_ARG(bool, ok),
                              Q_ARG(QVariant &, list));
    // If the call could not be made, ok is still false and the variant still empty, so the caller
    // gets an empty list.
    firmwares = list.value<UrlFirmwareList>();
    return ok;
}

LocalFirmwareList FirmwareServerClient::getLocalFirmwareVersions()
{
    QVariant list;
    QMetaObject::invokeMethod(upgrader_, "getLocalFirmwareVersions", callType(upgrader_), Q_RETURN_ARG(QVariant, list));
    return list.value<LocalFirmwareList>();
}

bool FirmwareServerClient::downloadFirmwares(const UrlFirmwareList &firmwares, FirmwareResults &results,
                                             const Progress &progress)
{
    // Direct: reports arrive in the client's thread while this one waits.
    const QMetaObject::Connection connection = QObject::connect(
        upgrader_, &FirmwareOnlineUpgrader::sig_downloadFirmwaresProgress, upgrader_,
        [progress](QString model, double dltotal, double dlnow) {
            // An empty progress function is allowed; calling it without this test would throw
            // std::bad_function_call.
            if (progress)
                progress(model, dltotal, dlnow);
        },
        Qt::DirectConnection);
    bool ok = false;
    QVariant out;
    QMetaObject::invokeMethod(upgrader_, "downloadFirmwares", callType(upgrader_), Q_RETURN_ARG(bool, ok),
                              Q_ARG(QVariant, QVariant::fromValue(firmwares)), Q_ARG(QVariant &, out));
    // The connection lasts for one download. Left in place, it would call this caller's progress
    // function again during the next one.
    QObject::disconnect(connection);
    results = out.value<FirmwareResults>();
    return ok;
}

bool FirmwareServerClient::readFirmware(const QString &model, QByteArray &image)
{
    bool ok = false;
    QMetaObject::invokeMethod(upgrader_, "readFirmware", callType(upgrader_), Q_RETURN_ARG(bool, ok),
                              Q_ARG(QString, model), Q_ARG(QByteArray &, image));
    return ok;
}

void FirmwareServerClient::removeFirmware(const QString &model)
{
    QMetaObject::invokeMethod(upgrader_, "removeFirmware", callType(upgrader_), Q_ARG(QString, model));
}
