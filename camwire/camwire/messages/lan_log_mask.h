#ifndef CAMWIRE_LAN_LOG_MASK_H
#define CAMWIRE_LAN_LOG_MASK_H
// Log form of a settings body: the values of secret members ("Password",
// "EncryptKey", at any depth, keys compared without regard to case) are
// replaced by a mask, so that no credential reaches the log.

#include <QString>

#include "camwire_global.h"

namespace camwire
{

constexpr const char *kLogMask = "******";

CAMWIRE_EXPORT QString maskSecretsForLog(const char *body, int length);

} // namespace camwire

#endif
