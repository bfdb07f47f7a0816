#ifndef CAMWIRE_ONVIF_DEVICEMGMT_SETTINGS_H
#define CAMWIRE_ONVIF_DEVICEMGMT_SETTINGS_H

// The library setting `defaultUserPwd`: the password every new ONVIF service
// client starts with, beside the user name "admin". It is a setting, not a
// constant in the code paths, so that a site can change it; the value is a
// secret and is never written to a log line or a signal text. Safe to read
// and change from any thread.

#include <QString>

#include "camwire_global.h"

namespace OnvifServiceSettings
{

// The user name every new ONVIF service client starts with.
CAMWIRE_EXPORT QString defaultUserName();
// The current value of the setting; "580371" until changed.
CAMWIRE_EXPORT QString defaultUserPwd();
CAMWIRE_EXPORT void setDefaultUserPwd(const QString &password);

} // namespace OnvifServiceSettings

#endif
