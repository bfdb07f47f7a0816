/*
 * Turns the stored settings into the values that the workers use: flags become booleans, the
 * reconnect interval is bounded on each read and the connection count is corrected when set. The
 * two login functions put together the accounts for new devices.
 */
#include "worker_settings.h"

#include <atomic>

#include <QtGlobal>

#include "account_settings.h"
#include "device_password_cache.h"
#include "setup_config.h"

namespace WorkerSettings
{

namespace
{
std::atomic<int> maxConnections{kDefaultMaxConnNum};
}

int startStream()
{
    return SetupConfig::startStream.load();
}

bool autoSearch()
{
    return SetupConfig::autoSearch.load() != 0;
}

int reconnectIntervalSec()
{
    // Bounded on reading, so the stored setting stays as entered: 0 gives 1, and 3000000 gives
    // 2147483.
    return qBound(1, SetupConfig::reconnectInterval.load(), kMaxReconnectIntervalSec);
}

bool enableFactoryTest()
{
    return SetupConfig::enableFactoryTest.load() != 0;
}

bool syncSystemTime()
{
    return SetupConfig::syncSystemTime.load() != 0;
}

bool enableBCSearch()
{
    return SetupConfig::enableBCSearch.load() != 0;
}

int maxConnNum()
{
    return maxConnections.load();
}

void setMaxConnNum(int count)
{
    maxConnections.store(count < 1 ? kDefaultMaxConnNum : count);
}

DeviceLogin builtInLogin()
{
    return {AccountSettings::builtInDeviceUser(), AccountSettings::builtInDevicePassword()};
}

DeviceLogin defaultLogin(const QString &sn)
{
    // User and password read together, so a log-in dialog changing the
    // default account meanwhile never gives a mixed pair.
    const QPair<QString, QString> account = AccountSettings::defaultAccount();
    DeviceLogin login{account.first, account.second};
    QString stored;
    // A stored password replaces only the default one; the user name stays that of the default
    // account.
    if (lookupDevicePassword(sn, &stored))
        login.password = stored;
    return login;
}

} // namespace WorkerSettings
