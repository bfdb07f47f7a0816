#ifndef CAMWIRE_ONVIF_MEDIA_VIDEO_H
#define CAMWIRE_ONVIF_MEDIA_VIDEO_H

// OnvifVideo: the video sources of an ONVIF device's media service and the
// imaging options and values of its imaging service. Used only by its
// OnvifDevice, in the thread that runs the ONVIF commands; every call waits
// for the answer. Imaging values are written by OnvifOther.

#include <QList>
#include <QObject>
#include <QString>

#include "onvif_query.h"

class OnvifDevice;

class OnvifVideo : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifVideo(OnvifDevice *device);

  public slots:
    QList<OnvifVideoSource> getVideoSources();
    // Fill the ranges, or the values, of the setting; untouched on failure.
    void getImageOption(const QString &videoSource, OnvifImageSetting &imageSetting);
    void getImageSetting(const QString &videoSource, OnvifImageSetting &imageSetting);
    // Always false and nothing is sent: the device writes imaging values
    // through OnvifOther.
    bool setImageSetting(const QString &videoSource, const OnvifImageSetting &imageSetting);

  private:
    OnvifDevice *device;
};

#endif
