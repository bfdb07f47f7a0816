/*
 * Configures the shared base as a pad with eight directions, handing it nine zone names that run
 * clockwise from the bottom and end with the centre, and supplies the size hints.
 */
#include "gauge_cloud.h"

GaugeCloud::GaugeCloud(QWidget *parent)
    : GaugeCloudBase(QColor(255, 255, 255), {8, false, false},
                     {QStringLiteral("底部"), QStringLiteral("左下角"), QStringLiteral("左侧"),
                      QStringLiteral("左上角"), QStringLiteral("顶部"), QStringLiteral("右上角"),
                      QStringLiteral("右侧"), QStringLiteral("右下角"), QStringLiteral("中间")},
                     parent)
{
}

GaugeCloud::~GaugeCloud() = default;

QSize GaugeCloud::sizeHint() const
{
    return QSize(200, 200);
}

QSize GaugeCloud::minimumSizeHint() const
{
    return QSize(50, 50);
}
