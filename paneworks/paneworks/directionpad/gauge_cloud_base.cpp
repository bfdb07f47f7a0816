/*
 * Draws a round pad of arrow zones around a centre button and turns pointer input into zone
 * signals. The mouse handlers store the pointer position and the pressed flag and ask for a
 * repaint; paintEvent then works out the zones, and drawText both colours the glyphs and calls
 * pressStep for the zone held down. A press signal is therefore sent from within painting, not
 * from mousePressEvent. With auto-repeat on, pressStep also arms the timer whose checkPressed
 * repeats the signal until the button is released.
 */
#include "gauge_cloud_base.h"

#include "gauge_cloud_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace
{

// Top-left corners of the arrows' hit squares, in units of a tenth of the
// shorter side from the centre, in the eight-zone order: bottom, then on
// round clockwise on the screen. Four-zone pads use every other one.
const QPointF kArrowOrigins[8] = {{-0.5, 2.6},  {-2.65, 1.65}, {-3.6, -0.5}, {-2.65, -2.65},
                                  {-0.5, -3.6}, {1.65, -2.65}, {2.6, -0.5},  {1.65, 1.65}};

// Tells the setter whether the value really changed, so that setting an equal value causes no
// repaint and no timer restart.
template <typename T> bool storeChanged(T &member, const T &value)
{
    if (member == value) {
        return false;
    }
    member = value;
    return true;
}

} // namespace

// pressedIndex starts at 255, above the last zone (the centre, 4 or 8), so nameOf gives an empty
// name for it until a zone has been pressed.
GaugeCloudBase::GaugeCloudBase(const QColor &initialPressColor, const PadKind &kind, const QStringList &names,
                               QWidget *parent)
    : QWidget(parent), bgColor(25, 31, 37), baseColor(63, 67, 76), arcColor(41, 45, 54), borderColor(34, 163, 169),
      textColor(210, 210, 210), enterColor(14, 153, 160), pressColor(initialPressColor),
      iconText(QStringLiteral("0xe614")), centerText(QStringLiteral("0xe65e")), cloudStyle(CloudStyle_Blue),
      autoRepeat(false), autoRepeatDelay(500), autoRepeatInterval(200), pressed(false), inCenter(false),
      pressSignalled(false), pressedIndex(255), repeatTimer(new QTimer(this)), positions(names), kind_(kind)
{
    repeatTimer->setInterval(autoRepeatInterval);
    connect(repeatTimer, &QTimer::timeout, this, &GaugeCloudBase::checkPressed);
    iconFont = gauge_cloud::iconFont();
    setFont(iconFont);
    // Without tracking, move events would arrive only while a button is held, and lastPoint could
    // not follow a hovering pointer.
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

// Black resets all seven colours because drawDiscs paints that style from them. White, blue and
// purple have their disc colours fixed in drawDiscs, so just the text and press colours change
// here. Custom keeps whatever is set now.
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

// QTimer restarts a running timer when its interval changes, so a new value also applies to a
// repeat in progress.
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

QString GaugeCloudBase::nameOf(int index) const
{
    return index >= 0 && index < positions.size() ? positions.at(index) : QString();
}

// Clearing pressSignalled lets the next press signal again. For a pad that reports only zones the
// index must be below the arrow count: with four arrows 0 to 3 are sent, while the centre (4) and
// the initial 255 are not.
void GaugeCloudBase::mouseReleaseEvent(QMouseEvent *)
{
    pressSignalled = false;
    repeatTimer->stop();
    pressed = false;
    update();
    if (!kind_.reportsOnlyZones || (pressedIndex >= 0 && pressedIndex < kind_.arrows)) {
        emit mouseReleased(pressedIndex, nameOf(pressedIndex));
    }
}

// The delayed start from pressStep is not cancelled by a release, so the timer can begin after the
// button is up. Released at 300 ms with a 500 ms delay and a 200 ms interval, it starts at 500 and
// stops itself here at 700 without a signal.
void GaugeCloudBase::checkPressed()
{
    if (!pressed) {
        repeatTimer->stop();
        return;
    }
    if (!kind_.reportsOnlyZones || (pressedIndex >= 0 && pressedIndex <= kind_.arrows)) {
        emit mousePressed(pressedIndex, nameOf(pressedIndex));
    }
}

// Runs on every repaint that finds the button held on a zone, not once per press. The index is
// stored before the once-per-press return, so repeats and the release report the zone now under
// the pointer even when no new press signal is sent.
void GaugeCloudBase::pressStep(int index)
{
    pressedIndex = index;
    if (autoRepeat) {
        // The timer is also the context object, so the pending call is dropped if the timer is
        // destroyed first.
        QTimer::singleShot(autoRepeatDelay, repeatTimer, [timer = repeatTimer] { timer->start(); });
    }
    if (kind_.oncePerPress && pressSignalled) {
        return;
    }
    pressSignalled = true;
    emit mousePressed(index, nameOf(index));
}

void GaugeCloudBase::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const int side = qMin(w, h);
    const QPoint center = rect().center();
    // The radius is 0.15 of the shorter side, which matches the centre disc of radius 30 in the
    // 200-unit system.
    inCenter = twoPtDistance(center, lastPoint) <= side / 3.3333333333333335 * 0.5;

    const double u = side / 10.0;
    // Four arrows give step 2 and so entries 0, 2, 4 and 6: bottom, left, top and right.
    const int step = 8 / kind_.arrows;
    arrowRects.clear();
    for (int i = 0; i < kind_.arrows; ++i) {
        const QPointF origin = kArrowOrigins[i * step];
        // These squares stay in widget coordinates because lastPoint does. On a 200-pixel side u
        // is 20, and the bottom square starts 10 left of and 52 below the centre. They must be
        // ready before drawText tests them.
        arrowRects.append(QRectF(center.x() + origin.x() * u, center.y() + origin.y() * u, u, u));
    }

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(w / 2, h / 2);
    painter.scale(side / 200.0, side / 200.0);

    gauge_cloud::drawDiscs(&painter, cloudStyle, {bgColor, baseColor, arcColor, borderColor}, inCenter);
    drawText(&painter);
}

void GaugeCloudBase::drawText(QPainter *painter)
{
    painter->save();
    QFont glyphFont = font();
    glyphFont.setHintingPreference(QFont::PreferNoHinting);

    if (inCenter) {
        if (pressed) {
            pressStep(kind_.arrows);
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
    // The arrow is drawn at the bottom and the painter then turned clockwise, which is the order
    // of kArrowOrigins. With four arrows, the 90 degree turn puts the second glyph on the left, so
    // index i means the same zone in both.
    const qreal turn = 360.0 / kind_.arrows;
    for (int i = 0; i < arrowRects.size(); ++i) {
        if (arrowRects.at(i).contains(lastPoint)) {
            if (pressed) {
                pressStep(i);
            }
            painter->setPen(pressed ? pressColor : enterColor);
        } else {
            painter->setPen(textColor);
        }
        painter->drawText(QRectF(-7, 55, 15, 15), Qt::AlignCenter, arrow);
        painter->rotate(turn);
    }
    painter->restore();
}
