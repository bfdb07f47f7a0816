#include "gauge_cloud4.h"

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

GaugeCloud4::GaugeCloud4(QWidget *parent)
    : QWidget(parent), bgColor(25, 31, 37), baseColor(63, 67, 76), arcColor(41, 45, 54), borderColor(34, 163, 169),
      textColor(210, 210, 210), enterColor(14, 153, 160), pressColor(QStringLiteral("#4ceeeeee")),
      iconText(QStringLiteral("0xe614")), centerText(QStringLiteral("0xe65e")), cloudStyle(CloudStyle_Blue),
      autoRepeat(false), autoRepeatDelay(500), autoRepeatInterval(200), pressed(false), inCenter(false),
      pressSignalled(false), pressedIndex(255),
      positions({QStringLiteral("底部"), QStringLiteral("左侧"), QStringLiteral("顶部"), QStringLiteral("右侧"),
                 QStringLiteral("中间")}),
      repeatTimer(new QTimer(this))
{
    repeatTimer->setInterval(autoRepeatInterval);
    connect(repeatTimer, &QTimer::timeout, this, &GaugeCloud4::checkPressed);
    iconFont = gauge_cloud::iconFont();
    setFont(iconFont);
    setMouseTracking(true);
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

void GaugeCloud4::setBgColor(const QColor &color)
{
    if (storeChanged(bgColor, color)) {
        update();
    }
}

void GaugeCloud4::setBaseColor(const QColor &color)
{
    if (storeChanged(baseColor, color)) {
        update();
    }
}

void GaugeCloud4::setArcColor(const QColor &color)
{
    if (storeChanged(arcColor, color)) {
        update();
    }
}

void GaugeCloud4::setBorderColor(const QColor &color)
{
    if (storeChanged(borderColor, color)) {
        update();
    }
}

void GaugeCloud4::setTextColor(const QColor &color)
{
    if (storeChanged(textColor, color)) {
        update();
    }
}

void GaugeCloud4::setEnterColor(const QColor &color)
{
    if (storeChanged(enterColor, color)) {
        update();
    }
}

void GaugeCloud4::setPressColor(const QColor &color)
{
    if (storeChanged(pressColor, color)) {
        update();
    }
}

void GaugeCloud4::setIconText(const QString &text)
{
    if (storeChanged(iconText, text)) {
        update();
    }
}

void GaugeCloud4::setCenterText(const QString &text)
{
    if (storeChanged(centerText, text)) {
        update();
    }
}

void GaugeCloud4::setCloudStyle(const CloudStyle &style)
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

void GaugeCloud4::setAutoRepeat(bool on)
{
    autoRepeat = on;
}

void GaugeCloud4::setAutoRepeatDelay(int ms)
{
    autoRepeatDelay = ms;
}

void GaugeCloud4::setAutoRepeatInterval(int ms)
{
    if (storeChanged(autoRepeatInterval, ms)) {
        repeatTimer->setInterval(ms);
    }
}

void GaugeCloud4::enterEvent(QEvent *)
{
    update();
}

void GaugeCloud4::leaveEvent(QEvent *)
{
    update();
}

void GaugeCloud4::mouseMoveEvent(QMouseEvent *event)
{
    lastPoint = event->pos();
    update();
}

void GaugeCloud4::mousePressEvent(QMouseEvent *)
{
    // The zone is found by the repaint this asks for, at the last pointer position.
    pressed = true;
    update();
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

void GaugeCloud4::drawArc(QPainter *painter)
{
    gauge_cloud::drawArc(painter, arcColor);
}

void GaugeCloud4::drawCircle(QPainter *painter, int radius, const QBrush &brush)
{
    gauge_cloud::drawCircle(painter, radius, brush);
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

double GaugeCloud4::twoPtDistance(const QPointF &pt1, const QPointF &pt2)
{
    return qSqrt(qPow(pt1.x() - pt2.x(), 2) + qPow(pt1.y() - pt2.y(), 2));
}
