/*
 * Converts between label millimetres and pixels, at 25.4 mm per inch.
 */
#include "label_units.h"

#include <cmath>

int labelSizeToPixels(double mm, int dpi)
{
    // 30 mm at 300 dpi is 354.3 and becomes 354.
    return static_cast<int>(mm / 25.4 * dpi);
}

QPoint labelPositionToPixels(const QPointF &mm)
{
    return QPoint(static_cast<int>(std::lround(mm.x() / 25.4 * kLabelDpi)),
                  static_cast<int>(std::lround(mm.y() / 25.4 * kLabelDpi)));
}

QPointF labelPositionToMm(const QPoint &pixels)
{
    return QPointF(pixels.x() / double(kLabelDpi) * 25.4, pixels.y() / double(kLabelDpi) * 25.4);
}
