#include "lan_log_mask.h"

#include <cstring>
#include <strings.h>

#include "json_access.h"

namespace camwire
{
namespace
{

bool isSecretKey(const char *key)
{
    return key && (strcasecmp(key, "Password") == 0 || strcasecmp(key, "EncryptKey") == 0);
}

// Replaces secret values in place; returns false when a replacement could
// not be allocated or the body nests too deep to be walked (the body must
// then not be printed at all).
bool maskItem(cJSON *item, int depth)
{
    // Deeper than any settings body: not walked, so not printed either.
    if (depth > 32)
        return false;
    for (cJSON *child = item ? item->child : nullptr; child; child = child->next) {
        if (cJSON_IsObject(item) && isSecretKey(child->string)) {
            // The replacement takes the member's key with it.
            cJSON *mask = cJSON_CreateString(kLogMask);
            if (!mask)
                return false;
            mask->string = static_cast<char *>(cJSON_malloc(std::strlen(child->string) + 1));
            if (!mask->string) {
                cJSON_Delete(mask);
                return false;
            }
            std::strcpy(mask->string, child->string);
            if (!cJSON_ReplaceItemViaPointer(item, child, mask)) {
                cJSON_Delete(mask);
                return false;
            }
            child = mask;
            continue;
        }
        if (!maskItem(child, depth + 1))
            return false;
    }
    return true;
}

} // namespace

QString maskSecretsForLog(const char *body, int length)
{
    json::Ptr root = json::parse(body, length);
    if (!root || !maskItem(root.get(), 0))
        return QStringLiteral("<body of %1 bytes not shown>").arg(length);
    char *printed = cJSON_PrintUnformatted(root.get());
    if (!printed)
        return QStringLiteral("<body of %1 bytes not shown>").arg(length);
    const QString text = QString::fromUtf8(printed);
    cJSON_free(printed);
    return text;
}

} // namespace camwire
