#include "device_registry.h"

#include <climits>

#include <QMutex>
#include <QMutexLocker>

#include "worker_settings.h"

namespace
{

struct RegistryState {
    QMutex mutex;
    QHash<QString, DevicePtr> devices;
    // Keyed by the pointed-to object so that two handles of one device are
    // one entry; the shared pointer keeps the object alive.
    QHash<const KNetDevice *, DevicePtr> retired;
};

RegistryState &state()
{
    // Never destroyed: pool threads and timers may still reach the registry
    // while static objects go at exit.
    static RegistryState *const registry = new RegistryState;
    return *registry;
}

} // namespace

DevicePtr DeviceRegistry::find(const QString &sn)
{
    QMutexLocker lock(&state().mutex);
    return state().devices.value(sn);
}

QHash<QString, DevicePtr> DeviceRegistry::all()
{
    QMutexLocker lock(&state().mutex);
    return state().devices;
}

void DeviceRegistry::insert(const QString &sn, const DevicePtr &device)
{
    DevicePtr replaced;
    {
        QMutexLocker lock(&state().mutex);
        replaced = state().devices.value(sn);
        state().devices.insert(sn, device);
    }
    // `replaced` may hold the last reference: its destructor unregisters the
    // device in the library, which must not happen under the registry lock.
}

void DeviceRegistry::remove(const QString &sn)
{
    DevicePtr removed;
    QMutexLocker lock(&state().mutex);
    removed = state().devices.take(sn);
    lock.unlock();
}

QSet<QString> DeviceRegistry::models()
{
    const QHash<QString, DevicePtr> devices = all();
    QSet<QString> result;
    for (const DevicePtr &device : devices) {
        if (device.isNull())
            continue;
        const KDevSrchUserData record = device->getUserData();
        const QString model =
            QString::fromUtf8(record.DeviceModel2, int(camwire::fieldTextLength(record.DeviceModel2)));
        if (!model.isEmpty())
            result.insert(model);
    }
    return result;
}

void DeviceRegistry::addRetired(const DevicePtr &device)
{
    if (device.isNull())
        return;
    QMutexLocker lock(&state().mutex);
    state().retired.insert(device.data(), device);
}

DevicePtr DeviceRegistry::findRetired(const QString &sn)
{
    QList<DevicePtr> retired;
    {
        QMutexLocker lock(&state().mutex);
        retired = state().retired.values();
    }
    // serialNumber() takes the device's own mutex: asked outside ours.
    for (const DevicePtr &device : retired) {
        if (device->serialNumber() == sn)
            return device;
    }
    return {};
}

void DeviceRegistry::removeRetired(const DevicePtr &device)
{
    DevicePtr removed;
    QMutexLocker lock(&state().mutex);
    removed = state().retired.take(device.data());
    lock.unlock();
}

KChannelStatus DeviceRegistry::deviceStatus(const DevicePtr &device)
{
    if (device.isNull())
        return ChannelCannotStart;
    const KChannelStatus status = device->getConnectStatus();
    if (status != ChannelConnected || device->getStreamProtocol() != TransportTavo)
        return status;
    const int stream = WorkerSettings::startStream();
    const int channels = device->getChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        const KChannelStatus streamStatus = device->getStreamStatus(channel, stream);
        if (streamStatus != ChannelConnected)
            return streamStatus;
    }
    return status;
}

void DeviceRegistry::clearForTest()
{
    QHash<QString, DevicePtr> devices;
    QHash<const KNetDevice *, DevicePtr> retired;
    QMutexLocker lock(&state().mutex);
    devices.swap(state().devices);
    retired.swap(state().retired);
    lock.unlock();
}

namespace
{

// One "%d" conversion as scanf reads it (white space, a sign, digits), but
// clamped instead of overflowing: the text comes from cameras and firmware
// indexes. False when no digit follows.
bool readDecimal(const char *&at, int &value)
{
    const char *p = at;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    if (*p < '0' || *p > '9')
        return false;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (magnitude > INT_MAX)
        magnitude = INT_MAX;
    value = int(negative ? -magnitude : magnitude);
    at = p;
    return true;
}

} // namespace

QString normalizeFirmwareVersion(const QString &version)
{
    if (version.isEmpty())
        return QString();
    const QByteArray text = version.toUpper().toUtf8();
    int numbers[3] = {0, 0, 0};
    // "V%d.%d.%d": a leading V, numbers separated by points, reading stops
    // at the first mismatch.
    const char *at = text.constData();
    if (*at == 'V') {
        ++at;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                if (*at != '.')
                    break;
                ++at;
            }
            if (!readDecimal(at, numbers[i]))
                break;
        }
    }
    return QStringLiteral("V%1.%2.%3")
        .arg(numbers[0], 2, 10, QLatin1Char('0'))
        .arg(numbers[1], 2, 10, QLatin1Char('0'))
        .arg(numbers[2], 2, 10, QLatin1Char('0'));
}
