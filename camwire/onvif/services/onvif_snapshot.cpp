#include "onvif_snapshot.h"

#include <QUrl>

#include "onvif_devicemgmt_call.h"
#include "onvif_text.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_query.h"
#include "onvif_request.h"

OnvifSnap::OnvifSnap(OnvifDevice *device) : QObject(device), device(device) {}

QString OnvifSnap::getSnapshotUri(const QString &profileToken)
{
    if (!device->mediaAddr.isEmpty()) {
        const QString body =
            loadRequest(QStringLiteral("GetSnapshotUri.xml"), device->getSecurityHeader(), {profileToken});
        QByteArray answer;
        if (OnvifServiceCall::post(device, device->mediaAddr, body, 1500, QStringLiteral("请求截图"), answer)) {
            OnvifQuery query;
            if (query.setData(answer, QString()))
                device->snapshotUri = query.getSnapshotUri();
        }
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
    // Plain HTTP: the HTTP layer answers the camera's Basic or Digest
    // challenge with the user information of the request URL. Over HTTPS the
    // credentials are not offered.
    if (url.scheme() == QLatin1String("http")) {
        url.setUserName(device->userName);
        url.setPassword(device->userPwd);
    }
    QByteArray data;
    if (!OnvifServiceCall::get(device, url.toString(QUrl::FullyEncoded), device->snapshotUri, 1500,
                               QStringLiteral("收到截图"), data))
        return QImage();
    return QImage::fromData(data);
}
