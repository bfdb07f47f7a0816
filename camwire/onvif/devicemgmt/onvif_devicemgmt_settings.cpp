/*
 * Keeps the process-wide default login of ONVIF clients: a fixed user name and a password that can
 * be replaced at run time under a mutex.
 */
#include "onvif_devicemgmt_settings.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{

struct PasswordSetting {
    QMutex mutex;
    QString value = QStringLiteral("580371");
};

PasswordSetting &passwordSetting()
{
    // Built on first use, which C++ makes thread-safe.
    static PasswordSetting setting;
    return setting;
}

} // namespace

namespace OnvifServiceSettings
{

QString defaultUserName()
{
    return QStringLiteral("admin");
}

QString defaultUserPwd()
{
    PasswordSetting &setting = passwordSetting();
    // The returned copy is made before the lock is released.
    QMutexLocker lock(&setting.mutex);
    return setting.value;
}

void setDefaultUserPwd(const QString &password)
{
    PasswordSetting &setting = passwordSetting();
    QMutexLocker lock(&setting.mutex);
    setting.value = password;
}

} // namespace OnvifServiceSettings
