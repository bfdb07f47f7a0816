// Painting shared by the two direction pads (four and eight directions): the
// discs of each style in the pad's 200 x 200 system, the glyph code of a
// hexadecimal text, and the icon font. GUI thread only; not exported.
#ifndef GAUGE_CLOUD_PAINTING_H
#define GAUGE_CLOUD_PAINTING_H

#include <QColor>
#include <QFont>
#include <QString>

class QBrush;
class QPainter;

namespace gauge_cloud
{

struct DiscColors {
    QColor bg;
    QColor base;
    QColor arc;
    QColor border;
};

// Disc of the given radius about 0, no pen.
void drawCircle(QPainter *painter, int radius, const QBrush &brush);
// The 10-unit ring on (-91, -91, 182, 182).
void drawArc(QPainter *painter, const QColor &arcColor);
// All discs of style (0 black, 1 white, 2 blue, 3 purple, 4 custom; others none).
void drawDiscs(QPainter *painter, int style, const DiscColors &colors, bool inCenter);

// "0xe614" -> 0xE614: every "0x" removed, read as hexadecimal; 0 when unreadable.
int glyphCode(const QString &text);

// The toolkit's icon font, loaded from its resource on first use; the default
// font when it cannot be loaded.
QFont iconFont();

} // namespace gauge_cloud

#endif
