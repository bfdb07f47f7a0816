#include "gauge_cloud4.h"

#include "gauge_cloud_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

GaugeCloud4::GaugeCloud4(QWidget *parent)
    : GaugeCloudBase(QColor(QStringLiteral("#4ceeeeee")), parent),
      positions({QStringLiteral("底部"), QStringLiteral("左侧"), QStringLiteral("顶部"), QStringLiteral("右侧"),
                 QStringLiteral("中间")})
{
    connect(repeatTimer, &QTimer::timeout, this, &GaugeCloud4::checkPressed);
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

void GaugeCloud4::mouseReleaseEvent(QMouseEvent *)
{
    pressSignalled = false;
    repeatTimer->stop();
    pressed = false;
    update();
    if (pressedIndex >= 0 && pressedIndex <= 3) {
        emit mouseReleased(pressedIndex, positions.at(pressedIndex));
    }
}

void GaugeCloud4::checkPressed()
{
    if (!pressed) {
        repeatTimer->stop();
        return;
    }
    if (pressedIndex >= 0 && pressedIndex <= 4) {
        emit mousePressed(pressedIndex, positions.at(pressedIndex));
    }
}

void GaugeCloud4::pressStep(int index)
{
    pressedIndex = index;
    if (autoRepeat) {
        QTimer::singleShot(autoRepeatDelay, repeatTimer, [timer = repeatTimer] { timer->start(); });
    }
    if (!pressSignalled) {
        pressSignalled = true;
        emit mousePressed(index, positions.at(index));
    }
}

void GaugeCloud4::paintEvent(QPaintEvent *)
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

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(w / 2, h / 2);
    painter.scale(side / 200.0, side / 200.0);

    gauge_cloud::drawDiscs(&painter, cloudStyle, {bgColor, baseColor, arcColor, borderColor}, inCenter);
    drawText(&painter);
}

void GaugeCloud4::drawText(QPainter *painter)
{
    painter->save();
    QFont glyphFont = font();
    glyphFont.setHintingPreference(QFont::PreferNoHinting);

    if (inCenter) {
        if (pressed) {
            pressStep(4);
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
    const QRectF zones[4] = {bottomRect, leftRect, topRect, rightRect};
    for (int i = 0; i < 4; ++i) {
        if (zones[i].contains(lastPoint)) {
            if (pressed) {
                pressStep(i);
            }
            painter->setPen(pressed ? pressColor : enterColor);
        } else {
            painter->setPen(textColor);
        }
        painter->drawText(QRectF(-7, 55, 15, 15), Qt::AlignCenter, arrow);
        painter->rotate(90);
    }
    painter->restore();
}
