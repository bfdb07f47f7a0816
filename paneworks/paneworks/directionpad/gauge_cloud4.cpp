/*
 * Configures the shared base with four directions and five zone names, clockwise from the bottom
 * and centre last; the colour string starts with its alpha, 4c.
 */
#include "gauge_cloud4.h"

GaugeCloud4::GaugeCloud4(QWidget *parent)
    : GaugeCloudBase(QColor(QStringLiteral("#4ceeeeee")), {4, true, true},
                     {QStringLiteral("底部"), QStringLiteral("左侧"), QStringLiteral("顶部"), QStringLiteral("右侧"),
                      QStringLiteral("中间")},
                     parent)
{
}

GaugeCloud4::~GaugeCloud4() = default;

QSize GaugeCloud4::sizeHint() const
{
    return QSize(145, 145);
}

QSize GaugeCloud4::minimumSizeHint() const
{
    return QSize(50, 50);
}
