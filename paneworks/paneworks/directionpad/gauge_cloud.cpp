#include "gauge_cloud.h"

#include "gauge_cloud_painting.h"

#include <QMouseEvent>
#include <QPainter>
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

QString GaugeCloud::nameOf(int index) const
{
    return index >= 0 && index < positions.size() ? positions.at(index) : QString();
}

GaugeCloud::GaugeCloud(QWidget *parent)
    : QWidget(parent), bgColor(25, 31, 37), baseColor(63, 67, 76), arcColor(41, 45, 54), borderColor(34, 163, 169),
      textColor(210, 210, 210), enterColor(14, 153, 160), pressColor(255, 255, 255), iconText(QStringLiteral("0xe614")),
      centerText(QStringLiteral("0xe65e")), cloudStyle(CloudStyle_Blue), autoRepeat(false), autoRepeatDelay(500),
      autoRepeatInterval(200), pressed(false), inCenter(false), pressSignalled(false), pressedIndex(255),
      positions({QStringLiteral("底部"), QStringLiteral("左下角"), QStringLiteral("左侧"), QStringLiteral("左上角"),
                 QStringLiteral("顶部"), QStringLiteral("右上角"), QStringLiteral("右侧"), QStringLiteral("右下角"),
                 QStringLiteral("中间")}),
      repeatTimer(new QTimer(this))
{
    repeatTimer->setInterval(autoRepeatInterval);
    connect(repeatTimer, &QTimer::timeout, this, &GaugeCloud::checkPressed);
    iconFont = gauge_cloud::iconFont();
    setFont(iconFont);
    setMouseTracking(true);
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

void GaugeCloud::setBgColor(const QColor &color)
{
    if (storeChanged(bgColor, color)) {
        update();
    }
}

void GaugeCloud::setBaseColor(const QColor &color)
{
    if (storeChanged(baseColor, color)) {
        update();
    }
}

void GaugeCloud::setArcColor(const QColor &color)
{
    if (storeChanged(arcColor, color)) {
        update();
    }
}

void GaugeCloud::setBorderColor(const QColor &color)
{
    if (storeChanged(borderColor, color)) {
        update();
    }
}

void GaugeCloud::setTextColor(const QColor &color)
{
    if (storeChanged(textColor, color)) {
        update();
    }
}

void GaugeCloud::setEnterColor(const QColor &color)
{
    if (storeChanged(enterColor, color)) {
        update();
    }
}

void GaugeCloud::setPressColor(const QColor &color)
{
    if (storeChanged(pressColor, color)) {
        update();
    }
}

void GaugeCloud::setIconText(const QString &text)
{
    if (storeChanged(iconText, text)) {
        update();
    }
}

void GaugeCloud::setCenterText(const QString &text)
{
    if (storeChanged(centerText, text)) {
        update();
    }
}

void GaugeCloud::setCloudStyle(const CloudStyle &style)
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

void GaugeCloud::setAutoRepeat(bool on)
{
    autoRepeat = on;
}

void GaugeCloud::setAutoRepeatDelay(int ms)
{
    autoRepeatDelay = ms;
}

void GaugeCloud::setAutoRepeatInterval(int ms)
{
    if (storeChanged(autoRepeatInterval, ms)) {
        repeatTimer->setInterval(ms);
    }
}

void GaugeCloud::enterEvent(QEvent *)
{
    update();
}

void GaugeCloud::leaveEvent(QEvent *)
{
    update();
}

void GaugeCloud::mouseMoveEvent(QMouseEvent *event)
{
    lastPoint = event->pos();
    update();
}

void GaugeCloud::mousePressEvent(QMouseEvent *)
{
    // The zone is found by the repaint this asks for, at the last pointer position.
    pressed = true;
    update();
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

void GaugeCloud::drawArc(QPainter *painter)
{
    gauge_cloud::drawArc(painter, arcColor);
}

void GaugeCloud::drawCircle(QPainter *painter, int radius, const QBrush &brush)
{
    gauge_cloud::drawCircle(painter, radius, brush);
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

double GaugeCloud::twoPtDistance(const QPointF &pt1, const QPointF &pt2)
{
    return qSqrt(qPow(pt1.x() - pt2.x(), 2) + qPow(pt1.y() - pt2.y(), 2));
}
