// The application's title and message icons before the toolkit's defaults.
#include "primary_icons.h"

#include <QFile>

namespace paneworks
{

QString primaryIcon(const char *name)
{
    const QString own = QStringLiteral(":/primary/") + QLatin1String(name);
    if (QFile::exists(own)) {
        return own;
    }
    return QStringLiteral(":/paneworks/primary/") + QLatin1String(name);
}

} // namespace paneworks
