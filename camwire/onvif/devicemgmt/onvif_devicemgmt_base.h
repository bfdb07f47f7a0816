#ifndef CAMWIRE_ONVIF_DEVICEMGMT_BASE_H
#define CAMWIRE_ONVIF_DEVICEMGMT_BASE_H

// OnvifBase: the basic questions to an ONVIF device (capabilities, services,
// device information, media profiles, stream address); successful answers
// update the owning device's fields. Used only by its OnvifDevice, in the
// thread that runs the ONVIF commands; every call waits for the answer.

#include <QList>
#include <QObject>
#include <QString>

#include "onvif_query.h"
#include "onvif_device_info.h"

class OnvifDevice;

class OnvifBase : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifBase(OnvifDevice *device);

  public slots:
    bool getDeviceInfo(OnvifDeviceInfo &deviceInfo);
    bool getServices();
    bool getCapabilities();
    QList<OnvifProfileInfo> getProfiles();
    QString getStreamUri(const QString &profileToken);

  private:
    OnvifDevice *device;
};

#endif
