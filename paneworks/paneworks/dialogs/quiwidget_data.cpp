// Default shell settings.
#include "quiwidget_data.h"

QUIWidgetData::QUIWidgetData() : title(QStringLiteral("自定义窗体")) {}
