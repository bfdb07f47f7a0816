#include "gauge_cloud_base.h"

#include "gauge_cloud_painting.h"

#include <QMouseEvent>
#include <QTimer>
#include <QtMath>

namespace
{

template <typename T> bool storeChanged(T &member, const T &value)
{
    if (member == value) {
        return false;
    }
    member = value;
    return true;
}

} // namespace

GaugeCloudBase::GaugeCloudBase(const QColor &initialPressColor, QWidget *parent)
    : QWidget(parent), bgColor(25, 31, 37), baseColor(63, 67, 76), arcColor(41, 45, 54), borderColor(34, 163, 169),
      textColor(210, 210, 210), enterColor(14, 153, 160), pressColor(initialPressColor),
      iconText(QStringLiteral("0xe614")), centerText(QStringLiteral("0xe65e")), cloudStyle(CloudStyle_Blue),
      autoRepeat(false), autoRepeatDelay(500), autoRepeatInterval(200), pressed(false), inCenter(false),
      pressSignalled(false), pressedIndex(255), repeatTimer(new QTimer(this))
{
    repeatTimer->setInterval(autoRepeatInterval);
    iconFont = gauge_cloud::iconFont();
    setFont(iconFont);
    setMouseTracking(true);
}

GaugeCloudBase::~GaugeCloudBase() = default;

void GaugeCloudBase::setBgColor(const QColor &color)
{
    if (storeChanged(bgColor, color)) {
        update();
    }
}

void GaugeCloudBase::setBaseColor(const QColor &color)
{
    if (storeChanged(baseColor, color)) {
        update();
    }
}

void GaugeCloudBase::setArcColor(const QColor &color)
{
    if (storeChanged(arcColor, color)) {
        update();
    }
}

void GaugeCloudBase::setBorderColor(const QColor &color)
{
    if (storeChanged(borderColor, color)) {
        update();
    }
}

void GaugeCloudBase::setTextColor(const QColor &color)
{
    if (storeChanged(textColor, color)) {
        update();
    }
}

void GaugeCloudBase::setEnterColor(const QColor &color)
{
    if (storeChanged(enterColor, color)) {
        update();
    }
}

void GaugeCloudBase::setPressColor(const QColor &color)
{
    if (storeChanged(pressColor, color)) {
        update();
    }
}

void GaugeCloudBase::setIconText(const QString &text)
{
    if (storeChanged(iconText, text)) {
        update();
    }
}

void GaugeCloudBase::setCenterText(const QString &text)
{
    if (storeChanged(centerText, text)) {
        update();
    }
}

void GaugeCloudBase::setCloudStyle(const CloudStyle &style)
{
    if (cloudStyle == style) {
        return;
    }
    cloudStyle = style;
    switch (style) {
    case CloudStyle_Black:
        bgColor = QColor(25, 31, 37);
        baseColor = QColor(63, 67, 76);
        arcColor = QColor(41, 45, 54);
        borderColor = QColor(34, 163, 169);
        textColor = QColor(210, 210, 210);
        enterColor = QColor(14, 153, 160);
        pressColor = QColor(255, 255, 255);
        break;
    case CloudStyle_White:
        textColor = QColor(150, 150, 150);
        pressColor = QColor(50, 50, 50);
        break;
    case CloudStyle_Blue:
        textColor = QColor(75, 165, 221);
        pressColor = QColor(67, 193, 251);
        break;
    case CloudStyle_Purple:
        textColor = QColor(146, 144, 198);
        pressColor = QColor(160, 160, 198);
        break;
    case CloudStyle_Custom:
        break;
    }
    update();
}

void GaugeCloudBase::setAutoRepeat(bool on)
{
    autoRepeat = on;
}

void GaugeCloudBase::setAutoRepeatDelay(int ms)
{
    autoRepeatDelay = ms;
}

void GaugeCloudBase::setAutoRepeatInterval(int ms)
{
    if (storeChanged(autoRepeatInterval, ms)) {
        repeatTimer->setInterval(ms);
    }
}

void GaugeCloudBase::enterEvent(QEvent *)
{
    update();
}

void GaugeCloudBase::leaveEvent(QEvent *)
{
    update();
}

void GaugeCloudBase::mouseMoveEvent(QMouseEvent *event)
{
    lastPoint = event->pos();
    update();
}

void GaugeCloudBase::mousePressEvent(QMouseEvent *)
{
    // The zone is found by the repaint this asks for, at the last pointer position.
    pressed = true;
    update();
}

void GaugeCloudBase::drawArc(QPainter *painter)
{
    gauge_cloud::drawArc(painter, arcColor);
}

void GaugeCloudBase::drawCircle(QPainter *painter, int radius, const QBrush &brush)
{
    gauge_cloud::drawCircle(painter, radius, brush);
}

double GaugeCloudBase::twoPtDistance(const QPointF &pt1, const QPointF &pt2)
{
    return qSqrt(qPow(pt1.x() - pt2.x(), 2) + qPow(pt1.y() - pt2.y(), 2));
}
