/*
 * Value types passed from the OnvifQuery readers to the code that uses them; the numbers start at
 * 0, so a value that was never read looks the same as a real zero.
 */
#ifndef CAMWIRE_ONVIF_RECORDS_H
#define CAMWIRE_ONVIF_RECORDS_H
// Plain records that the ONVIF reply readers fill (service addresses,
// profiles, presets, video sources, imaging values, pulled events). Copied
// by value; numbers not read stay 0. Any thread.

#include <QList>
#include <QMetaType>
#include <QString>

#include "camwire_global.h"

struct CAMWIRE_EXPORT OnvifServiceAddr {
    QString device;
    QString media;
    QString media2;
    QString imaging;
    QString events;
    QString analytics;
    QString ptz;
};

// The member `fixed` is text, not a bool, so an empty string is distinct from either written
// value.
struct CAMWIRE_EXPORT OnvifProfileInfo {
    QString token;
    QString name;
    QString fixed;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    double zMin = 0;
    double zMax = 0;
};

struct CAMWIRE_EXPORT OnvifPresetInfo {
    QString token;
    QString name;
    double x = 0;
    double y = 0;
    double z = 0;
};

struct CAMWIRE_EXPORT OnvifVideoSource {
    QString token;
    double framerate = 0;
    int width = 0;
    int height = 0;
    double brightness = 0;
    double colorSaturation = 0;
    double contrast = 0;
    double sharpness = 0;
};

// getImageOption and getImageSetting both take this record by reference, so one object can go
// through both in turn.
struct CAMWIRE_EXPORT OnvifImageSetting {
    double brightness = 0;
    double brightnessMin = 0;
    double brightnessMax = 0;
    double colorSaturation = 0;
    double colorSaturationMin = 0;
    double colorSaturationMax = 0;
    double contrast = 0;
    double contrastMin = 0;
    double contrastMax = 0;
    double sharpness = 0;
    double sharpnessMin = 0;
    double sharpnessMax = 0;
};

struct CAMWIRE_EXPORT OnvifEventInfo {
    QString terminationTime;
    QString sourceName;
    QString sourceValue;
    QString dataName;
    QString dataValue;
};

// Must follow the complete struct; the OnvifRequest constructor then registers the type at run
// time.
Q_DECLARE_METATYPE(OnvifEventInfo)

#endif
