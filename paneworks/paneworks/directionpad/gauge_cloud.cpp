#include "gauge_cloud.h"

#include "gauge_cloud_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

QString GaugeCloud::nameOf(int index) const
{
    return index >= 0 && index < positions.size() ? positions.at(index) : QString();
}

GaugeCloud::GaugeCloud(QWidget *parent)
    : GaugeCloudBase(QColor(255, 255, 255), parent),
      positions({QStringLiteral("底部"), QStringLiteral("左下角"), QStringLiteral("左侧"), QStringLiteral("左上角"),
                 QStringLiteral("顶部"), QStringLiteral("右上角"), QStringLiteral("右侧"), QStringLiteral("右下角"),
                 QStringLiteral("中间")})
{
    connect(repeatTimer, &QTimer::timeout, this, &GaugeCloud::checkPressed);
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

void GaugeCloud::mouseReleaseEvent(QMouseEvent *)
{
    pressSignalled = false;
    repeatTimer->stop();
    pressed = false;
    update();
    emit mouseReleased(pressedIndex, nameOf(pressedIndex));
}

void GaugeCloud::checkPressed()
{
    if (!pressed) {
        repeatTimer->stop();
        return;
    }
    emit mousePressed(pressedIndex, nameOf(pressedIndex));
}

void GaugeCloud::pressStep(int index)
{
    pressedIndex = index;
    if (autoRepeat) {
        QTimer::singleShot(autoRepeatDelay, repeatTimer, [timer = repeatTimer] { timer->start(); });
    }
    pressSignalled = true;
    emit mousePressed(index, positions.at(index));
}

void GaugeCloud::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const int side = qMin(w, h);
    const QPoint center = rect().center();
    inCenter = twoPtDistance(center, lastPoint) <= side / 3.3333333333333335 * 0.5;

    const double u = side / 10.0;
    const double cx = center.x();
    const double cy = center.y();
    leftRect = QRectF(cx - 3.6 * u, cy - 0.5 * u, u, u);
    topRect = QRectF(cx - 0.5 * u, cy - 3.6 * u, u, u);
    rightRect = QRectF(cx + 2.6 * u, cy - 0.5 * u, u, u);
    bottomRect = QRectF(cx - 0.5 * u, cy + 2.6 * u, u, u);
    leftTopRect = QRectF(cx - 2.65 * u, cy - 2.65 * u, u, u);
    rightTopRect = QRectF(cx + 1.65 * u, cy - 2.65 * u, u, u);
    leftBottomRect = QRectF(cx - 2.65 * u, cy + 1.65 * u, u, u);
    rightBottomRect = QRectF(cx + 1.65 * u, cy + 1.65 * u, u, u);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(w / 2, h / 2);
    painter.scale(side / 200.0, side / 200.0);

    gauge_cloud::drawDiscs(&painter, cloudStyle, {bgColor, baseColor, arcColor, borderColor}, inCenter);
    drawText(&painter);
}

void GaugeCloud::drawText(QPainter *painter)
{
    painter->save();
    QFont glyphFont = font();
    glyphFont.setHintingPreference(QFont::PreferNoHinting);

    if (inCenter) {
        if (pressed) {
            pressStep(8);
        }
        painter->setPen(pressed ? pressColor : enterColor);
    } else {
        painter->setPen(textColor);
    }
    glyphFont.setPixelSize(30);
    painter->setFont(glyphFont);
    painter->drawText(QRectF(-100, -100, 200, 200), Qt::AlignCenter,
                      QString(QChar(gauge_cloud::glyphCode(centerText))));

    glyphFont.setPixelSize(24);
    painter->setFont(glyphFont);
    const QString arrow(QChar(gauge_cloud::glyphCode(iconText)));
    const QRectF zones[8] = {bottomRect, leftBottomRect, leftRect,  leftTopRect,
                             topRect,    rightTopRect,   rightRect, rightBottomRect};
    for (int i = 0; i < 8; ++i) {
        if (zones[i].contains(lastPoint)) {
            if (pressed) {
                pressStep(i);
            }
            painter->setPen(pressed ? pressColor : enterColor);
        } else {
            painter->setPen(textColor);
        }
        painter->drawText(QRectF(-7, 55, 15, 15), Qt::AlignCenter, arrow);
        painter->rotate(45);
    }
    painter->restore();
}
