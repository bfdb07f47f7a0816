#include "onvif_snapshot.h"

#include <QUrl>

#include "onvif_devicemgmt_call.h"
#include "onvif_text.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_query.h"
#include "onvif_request.h"

namespace
{

// The picture address is on the host and port the device was reached at.
// Only there do its credentials go: a device (or whoever answers for it)
// may name any host, and would receive them, in clear under Basic.
bool onTheDeviceItself(const QUrl &picture, const QUrl &device)
{
    const auto isHttp = [](const QUrl &url) { return url.scheme() == QLatin1String("http"); };
    return isHttp(picture) && isHttp(device) && !picture.host().isEmpty() && picture.host() == device.host() &&
           picture.port(80) == device.port(80);
}

} // namespace

OnvifSnap::OnvifSnap(OnvifDevice *device) : QObject(device), device(device) {}

QString OnvifSnap::getSnapshotUri(const QString &profileToken)
{
    if (!device->mediaAddr.isEmpty()) {
        const QString body =
            loadRequest(QStringLiteral("GetSnapshotUri.xml"), device->getSecurityHeader(), {profileToken});
        OnvifQuery answer;
        if (OnvifServiceCall::post(device, device->mediaAddr, body, 1500, QStringLiteral("请求截图"), answer))
            device->snapshotUri = answer.getSnapshotUri();
    }
    if (!device->snapshotUri.isEmpty())
        emit receiveInfo(QStringLiteral("抓图地址 -> %1").arg(device->snapshotUri));
    return device->snapshotUri;
}

QImage OnvifSnap::snapImage(const QString &profileToken)
{
    getSnapshotUri(profileToken);
    if (device->snapshotUri.isEmpty())
        return QImage();
    QUrl url(device->snapshotUri);
    // Credentials never ride in the URL: Qt would keep them in its
    // credential cache and add them to later requests to that host.
    url.setUserInfo(QString());
    // On the device's own host and port, over plain HTTP, its Basic or
    // Digest challenge is answered with its credentials; elsewhere the
    // picture is fetched without them.
    const bool own = onTheDeviceItself(url, QUrl(device->onvifAddr));
    QByteArray data;
    if (!OnvifServiceCall::get(device, url.toString(QUrl::FullyEncoded), 1500, QStringLiteral("收到截图"),
                               own ? device->userName : QString(), own ? device->userPwd : QString(), data))
        return QImage();
    return QImage::fromData(data);
}
