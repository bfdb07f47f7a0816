#ifndef CAMWIRE_ONVIF_PTZ_H
#define CAMWIRE_ONVIF_PTZ_H

// OnvifPtz: the PTZ service of an ONVIF device: presets, absolute, relative
// and continuous moves, stop, preset and home-position commands. Used only
// by its OnvifDevice, in the thread that runs the ONVIF commands; every call
// waits for the answer.

#include <QList>
#include <QObject>
#include <QString>

#include "camwire_global.h"
#include "onvif_query.h"

class OnvifDevice;

// The request a PTZ move sends: its template name and the flag that names
// the operation in error texts.
struct CAMWIRE_EXPORT OnvifPtzMove {
    QString templateName;
    QString flag;
};

class CAMWIRE_EXPORT OnvifPtz : public QObject
{
    Q_OBJECT

  public:
    explicit OnvifPtz(OnvifDevice *device);

    // type 1 absolute, 2 relative, 3 continuous move, anything else stop;
    // relative and continuous moves without pan or tilt (x and y both 0) move
    // the zoom. A NaN counts as not 0.
    static OnvifPtzMove chooseMove(uchar type, double x, double y);

  public slots:
    QList<OnvifPresetInfo> getPresets(const QString &profileToken);
    // x, y, z: pan, tilt and zoom (positions, translations or velocities).
    bool ptzControl(uchar type, const QString &profileToken, double x, double y, double z);
    // type 0 go to preset, 1 set preset, 2 remove preset, 3 go to the home
    // position, 4 set it. Any other type sends nothing and gives false.
    bool ptzPreset(uchar type, const QString &profileToken, const QString &presetToken, const QString &presetName);

  private:
    OnvifDevice *device;
};

#endif
