/*
 * Builds the RTSP addresses from the login, host and port fields of the base class and keeps the
 * connection state as a mere flag: connect and disconnect send nothing, they set connectStatus,
 * which isConnectable reads. The methods that touch these fields hold one std::mutex, which is not
 * recursive, so none of them may call another while holding it.
 */
#include "onvif_device_impl.h"

#include <QUrl>

namespace
{
// Credentials go into the authority part of the address; '@', ':' and '/'
// would otherwise change where it points.
QString encodeUserInfo(const QString &text)
{
    // Percent-encoded text is plain ASCII, so fromLatin1 loses nothing: "p@s:1" becomes
    // "p%40s%3A1".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

OnvifDeviceImpl::OnvifDeviceImpl(int channelCount, int streamCount)
    : DeviceOperationsUnsupported<DeviceAbstract>(channelCount, streamCount)
{
}

OnvifDeviceImpl::~OnvifDeviceImpl() = default;

QStringList OnvifDeviceImpl::getRtspUrls()
{
    std::lock_guard<std::mutex> locker(mutex);
    const QString user = encodeUserInfo(userName);
    const QString pass = encodeUserInfo(password);
    const QString port = QString::number(userData.RTSPPort);
    QStringList urls;
    for (int i = 1; i <= 2; ++i) {
        const QString number = QString::number(i);
        // A single arg call fills all markers in one pass; chained calls would take the "%40" of
        // an encoded password for another marker.
        urls << QStringLiteral("rtsp://%1:%2@%3:%4/media/chn/%5?transportmode=unicast&profile=Profile_%5")
                    .arg(user, pass, connectIp, port, number);
    }
    return urls;
}

KRetError OnvifDeviceImpl::connect(int, int)
{
    std::lock_guard<std::mutex> locker(mutex);
    connectHandle = nullptr;
    connectStatus = ChannelConnected;
    return RetSuccess;
}

void OnvifDeviceImpl::disconnect()
{
    std::lock_guard<std::mutex> locker(mutex);
    connectStatus = ChannelDisconnected;
}

bool OnvifDeviceImpl::isConnectable()
{
    std::lock_guard<std::mutex> locker(mutex);
    return connectStatus != ChannelConnected && connectStatus != ChannelConnecting;
}

KRetError OnvifDeviceImpl::lanSetNetwork(const char *, const KNetPara &)
{
    return RetUnsupported;
}

KRetError OnvifDeviceImpl::lanSetFactoryTestMode(int)
{
    return RetUnsupported;
}
