// The toolkit's style settings and their start values.
#include "quiconfig.h"

QString QUIConfig::FontName = QStringLiteral("Microsoft Yahei");
int QUIConfig::FontSize = 12;
QString QUIConfig::HighColor = QStringLiteral("#00BB9E");
int QUIConfig::IconSize = 16;
int QUIConfig::IconWidth = 18;
int QUIConfig::IconHeight = 18;
