#pragma once
// Units of the label layout: sizes in millimetres, positions in pixels at
// 300 dots per inch from the label's top-left corner. Plain functions, any
// thread.
#include <QPoint>
#include <QPointF>

constexpr int kLabelDpi = 300;

// A size in millimetres in pixels at dpi, truncated toward zero (label area,
// QR picture, font pixel size).
int labelSizeToPixels(double mm, int dpi = kLabelDpi);

// A position typed in millimetres in 300-dpi pixels, rounded to the nearest.
QPoint labelPositionToPixels(const QPointF &mm);

// A 300-dpi pixel position in millimetres.
QPointF labelPositionToMm(const QPoint &pixels);
