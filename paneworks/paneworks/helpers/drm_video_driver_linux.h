// Reads the display adapters' kernel drivers from sysfs (class/drm) to tell a
// real video driver from a firmware or basic framebuffer driver. Any thread.
#ifndef DRM_VIDEO_DRIVER_LINUX_H
#define DRM_VIDEO_DRIVER_LINUX_H

#include "paneworks_global.h"

#include <QString>
#include <QStringList>

class PANEWORKS_EXPORT DrmVideoDriver
{
  public:
    // Drivers that only drive what the firmware set up: the basic display driver's counterpart.
    static QStringList basicDriverNames();

    // Looks at sysRoot + "/sys/class/drm/card<N>" in ascending N (connectors
    // such as card0-HDMI-A-1 are skipped); a later card overwrites an earlier
    // one. name receives "<driver>" or "<driver> (<PCI id>)". False when the
    // last driver read is a basic one; true otherwise, also when none was read.
    static bool find(const QString &sysRoot, QString &name);
};

#endif
