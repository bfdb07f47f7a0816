// Ring of dots with a travelling head.
#include "loading.h"

#include "popup_instance.h"
#include "quihelper.h"

#include <QPainter>
#include <QtMath>

Loading::Loading(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&timer, &QTimer::timeout, this, &Loading::refresh);
}

Loading *Loading::Instance()
{
    return PopupInstance<Loading>::get();
}

void Loading::setColor(const QColor &c)
{
    color = c;
}

void Loading::setCount(int c)
{
    if (c == count) {
        return;
    }
    count = c;
    // Painting walks the ring built for the count: rebuild it now rather
    // than at the next resize, which may never come.
    if (side > 0) {
        rebuildRing();
    }
}

// Only stored here; dots already laid out keep their sizes until rebuildRing runs again.
void Loading::setMaxRadius(float radius)
{
    maxRadius = radius;
}

void Loading::setMinRadius(float radius)
{
    minRadius = radius;
}

// Takes effect at the next start(), which hands the value to the timer.
void Loading::setInterval(int ms)
{
    interval = ms;
}

void Loading::start()
{
    timer.setInterval(interval);
    timer.start();
}

void Loading::stop()
{
    timer.stop();
}

void Loading::refresh()
{
    repaint();
}

void Loading::rebuildRing()
{
    side = qMin(width(), height());
    // The largest dot has radius maxRadius / 2, so this keeps it inside the square with one pixel
    // to spare: side 100 and maxRadius 30 give 50 - 15 - 1 = 34.
    ringRadius = side * 0.5f - maxRadius * 0.5f - 1;
    radii.clear();
    points.clear();
    const int dots = qMax(count, 1);
    // One dot has no neighbour to shrink towards.
    const float step = dots > 1 ? (maxRadius - minRadius) / (dots - 1) * 0.5f : 0.0f;
    for (int i = 0; i < dots; ++i) {
        radii.append(maxRadius * 0.5f - step * i);
        // Degrees to radians. Dot 0 sits at the right; with y growing downwards the negative angle
        // sends the following dots clockwise.
        const float angle = -(360.0f / dots) * i * 0.017453292f;
        points.append(QPointF(std::cos(angle) * ringRadius + side / 2, side / 2 - std::sin(angle) * ringRadius));
    }
}

void Loading::resizeEvent(QResizeEvent *event)
{
    rebuildRing();
    QDialog::resizeEvent(event);
}

void Loading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    painter.setBrush(QBrush(color));
    const int dots = qMin(radii.size(), points.size());
    for (int i = 0; i < dots; ++i) {
        // The head point gets radius 0, the largest, and points behind it get later ones. With 20
        // dots and index 3, point 3 takes radius 0, point 2 radius 1 and point 4 radius 19; adding
        // dots keeps the index from going negative.
        const float r = radii.at((index % dots + dots - i) % dots);
        painter.drawEllipse(points.at(i), r, r);
    }
    index++;
}

void Loading::showEvent(QShowEvent *event)
{
    QUIHelper::centerBaseForm = parentWidget();
    QUIHelper::setFormInCenter(this);
    QDialog::showEvent(event);
}
