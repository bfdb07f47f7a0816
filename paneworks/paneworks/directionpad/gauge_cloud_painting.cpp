/*
 * Paints the pad's discs and supplies its icon font and glyph codes. The helpers keep no state of
 * their own: colours, style and hover flag come in as arguments, and the painter must already have
 * its origin at the pad's centre and be scaled to 200 units. drawDiscs builds a pad from
 * drawCircle and drawArc, largest disc first, so that later ones leave just the rims of earlier
 * ones visible.
 */
#include "gauge_cloud_painting.h"

#include <QConicalGradient>
#include <QFontDatabase>
#include <QPainter>

namespace gauge_cloud
{

namespace
{

// Has to equal the family name stored inside the font file, since iconFont looks the loaded font
// up by it.
const char kFontFamily[] = "controlIconFont";
const char kFontResource[] = ":/font/controlIconFont.ttf";

// The first colour is set at both 0 and 1, so the sweep closes without a visible seam.
QBrush conical(const QColor &c0, const QColor &c04, const QColor &c07)
{
    QConicalGradient gradient(0, 0, 100);
    gradient.setColorAt(0, c0);
    gradient.setColorAt(0.4, c04);
    gradient.setColorAt(0.7, c07);
    gradient.setColorAt(1, c0);
    return QBrush(gradient);
}

} // namespace

void drawCircle(QPainter *painter, int radius, const QBrush &brush)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(-radius, -radius, radius * 2, radius * 2);
    painter->restore();
}

void drawArc(QPainter *painter, const QColor &arcColor)
{
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QPen pen(arcColor);
    pen.setWidthF(10);
    painter->setPen(pen);
    // The pen is centred on radius 91 and 10 wide, so the ring covers 86 to 96. Angles are in
    // sixteenths of a degree, hence 360 * 16 for a full turn.
    painter->drawArc(QRectF(-91, -91, 182, 182), 0, 360 * 16);
    painter->restore();
}

// The style numbers follow the values of GaugeCloudBase::CloudStyle and must change together with
// them.
void drawDiscs(QPainter *painter, int style, const DiscColors &colors, bool inCenter)
{
    switch (style) {
    case 0:
    case 4:
        // The background shows at 96 to 99 and 83 to 86, on both sides of the ring. Further in,
        // the border disc of 33 under the 30 disc leaves a rim 3 units wide.
        drawCircle(painter, 99, colors.bg);
        drawArc(painter, colors.arc);
        drawCircle(painter, 83, colors.base);
        drawCircle(painter, 40, colors.arc);
        drawCircle(painter, 33, colors.border);
        drawCircle(painter, 30, inCenter ? colors.bg : colors.base);
        break;
    case 1:
        drawCircle(painter, 99, QColor(249, 249, 249));
        drawCircle(painter, 90, conical(QColor(34, 163, 169), QColor(240, 201, 136), QColor(211, 77, 37)));
        drawCircle(painter, 83, QColor(245, 245, 245));
        drawCircle(painter, 33, QColor(208, 208, 208));
        drawCircle(painter, 32, QColor(208, 208, 208));
        drawCircle(painter, 30, inCenter ? QColor(255, 255, 255) : QColor(245, 245, 245));
        break;
    case 2:
        drawCircle(painter, 99, conical(QColor(79, 163, 219), QColor(227, 183, 106), QColor(217, 178, 109)));
        drawCircle(painter, 91, QColor(31, 66, 98));
        drawCircle(painter, 33, QColor(23, 54, 81));
        drawCircle(painter, 30, QColor(150, 150, 150));
        drawCircle(painter, 30, inCenter ? QColor(35, 82, 133) : QColor(34, 73, 115));
        break;
    case 3:
        drawCircle(painter, 99, conical(QColor(87, 87, 155), QColor(129, 82, 130), QColor(54, 89, 166)));
        drawCircle(painter, 91, QColor(55, 55, 92));
        drawCircle(painter, 33, QColor(49, 48, 82));
        drawCircle(painter, 30, QColor(82, 78, 131));
        drawCircle(painter, 30, inCenter ? QColor(85, 81, 137) : QColor(62, 59, 103));
        break;
    default:
        break;
    }
}

int glyphCode(const QString &text)
{
    QString digits = text;
    digits.remove(QStringLiteral("0x"));
    bool ok = false;
    const int code = digits.toInt(&ok, 16);
    // An empty or non-hexadecimal text, or one too large for an int, fails the conversion and
    // gives 0.
    return ok ? code : 0;
}

QFont iconFont()
{
    if (!QFontDatabase().families().contains(QLatin1String(kFontFamily))) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(kFontResource));
    }
    QFont font;
    // The families are asked for again because loading the resource may have failed.
    if (QFontDatabase().families().contains(QLatin1String(kFontFamily))) {
        font = QFont(QString::fromLatin1(kFontFamily));
        font.setHintingPreference(QFont::PreferNoHinting);
    }
    return font;
}

} // namespace gauge_cloud
