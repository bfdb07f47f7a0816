// Frameless forms, drop shadows, SVG icons and image placement.
#include "quihelper.h"

#include "primary_icons.h"

#include <QAbstractButton>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVariant>
#include <QWidget>

namespace
{

// The first call replaces whatever flags the widget had; the later ones add to it, so it has to
// stay first. Setting window flags hides a visible widget, so a form already on screen must be
// shown again afterwards.
void applyFramelessFlags(QWidget *widget, bool tool, bool top, bool menu)
{
    widget->setWindowFlags(Qt::FramelessWindowHint);
    if (tool) {
        widget->setWindowFlags(widget->windowFlags() | Qt::Tool);
    }
    if (top) {
        widget->setWindowFlags(widget->windowFlags() | Qt::WindowStaysOnTopHint);
    }
    if (menu) {
        widget->setWindowFlags(widget->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowMaximizeButtonHint);
    }
}

// The drawing of an SVG file over a transparent pixmap of `size` logical
// pixels, rendered at the screen's device-pixel ratio so that icons stay
// sharp on scaled screens.
QPixmap renderSvg(const QString &file, const QSize &size, qreal ratio)
{
    if (ratio <= 0) {
        ratio = 1.0;
    }
    // The pixmap is measured in device pixels: 24 x 24 logical pixels at a ratio of 1.5 need 36 x
    // 36.
    QPixmap pixmap(size * ratio);
    // Set before painting, so that the painter works in logical pixels; this is why the target
    // rectangle below uses the unscaled size.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, and an SVG need not cover its whole area.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    // An SVG that can't be read leaves the pixmap fully transparent. An empty size gives a null
    // pixmap, on which no painter may be opened.
    if (renderer.isValid() && !pixmap.isNull()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return pixmap;
}

} // namespace

void QUIHelper::setFramelessForm(QWidget *widgetMain, bool tool, bool top, bool menu, bool)
{
    widgetMain->setProperty("form", true);
    applyFramelessFlags(widgetMain, tool, top, menu);
}

// The icon label and the close button may be null; the main and title widgets are used without a
// test and must exist.
void QUIHelper::setFramelessForm(QWidget *widgetMain, QWidget *widgetTitle, QLabel *labIco, QPushButton *btnClose,
                                 bool tool, bool top, bool menu, bool)
{
    if (labIco) {
        labIco->setFixedWidth(30);
    }
    if (btnClose) {
        btnClose->setFixedWidth(30);
    }
    widgetTitle->setFixedHeight(30);
    // The title bar carries the text title in the same property in which the form itself carries
    // true, which keeps the two apart.
    widgetTitle->setProperty("form", QStringLiteral("title"));
    widgetMain->setProperty("form", true);
    applyFramelessFlags(widgetMain, tool, top, menu);
    // The icon is drawn at the button's current size, so this comes after the width is fixed at
    // 30.
    if (btnClose) {
        setSvgIcon(btnClose, paneworks::primaryIcon("mw_close.svg"));
    }
}

void QUIHelper::setFormShadow(QWidget *widget, QLayout *layout, const QString &color, int margin, int radius)
{
    // A margin or radius of 0 or less changes nothing; a shadow set earlier stays.
    if (margin <= 0 || radius <= 0) {
        return;
    }
    // An existing shadow is adjusted in place, so repeated calls don't pile up effects. An effect
    // of another kind is deleted by Qt when the new shadow is installed.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(widget);
    }
    // With no offset the shadow spreads evenly on all four sides.
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(color));
    shadow->setBlurRadius(radius);
    widget->setGraphicsEffect(shadow);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    // The margin keeps the contents clear of the window edge and leaves the shadow a strip to show
    // in; the translucent background keeps that strip from being filled.
    layout->setContentsMargins(margin, margin, margin, margin);
}

void QUIHelper::setFormShadow(const QString &) {}

QPixmap QUIHelper::svg2pix(const QString &file, const QSize &size)
{
    // No widget is known here, so the ratio comes from the application, which reports the highest
    // one among its screens.
    return renderSvg(file, size, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

QIcon QUIHelper::svg2ico(const QString &file, const QSize &size)
{
    return QIcon(svg2pix(file, size));
}

// Draws at the size the button has now. A later resize doesn't redraw the icon, so call this once
// the size is settled.
void QUIHelper::setSvgIcon(QAbstractButton *button, const QString &file)
{
    if (!button) {
        return;
    }
    button->setIcon(QIcon(renderSvg(file, button->size(), button->devicePixelRatioF())));
}

void QUIHelper::setSvgIcon(QAbstractButton *button, const QString &file, int width, int height, int iconSize)
{
    if (!button) {
        return;
    }
    // Width and height serve only to derive a missing icon size: 40 and 24 give an icon of 24 x
    // 24. Any other iconSize overrides them.
    if (iconSize == 0) {
        iconSize = qMin(width, height);
    }
    const QSize size(iconSize, iconSize);
    button->setIconSize(size);
    button->setIcon(QIcon(renderSvg(file, size, button->devicePixelRatioF())));
}

// Uses the label's present size, which has its final value only after layout; the overload with a
// size doesn't depend on that.
void QUIHelper::setSvgIcon(QLabel *label, const QString &file)
{
    if (!label) {
        return;
    }
    label->setPixmap(renderSvg(file, label->size(), label->devicePixelRatioF()));
}

void QUIHelper::setSvgIcon(QLabel *label, const QString &file, QSize size)
{
    if (!label) {
        return;
    }
    label->setPixmap(renderSvg(file, size, label->devicePixelRatioF()));
}

// Mode 0 shrinks an image that is too large, mode 1 also enlarges a small one, and other modes
// stretch it to the whole area. A 200 x 100 image in a 110 x 110 widget at the origin with border
// 10 becomes 100 x 50 in mode 0. The centre is 54,54, so the corner comes to 4,29 and, after the
// step to odd numbers, to 5,29.
QRect QUIHelper::getCenterRect(const QSize &imageSize, const QRect &widgetRect, int borderWidth, int scaleMode)
{
    // The border is subtracted once per direction, so it stands for both sides together.
    const QSize available(widgetRect.width() - borderWidth, widgetRect.height() - borderWidth);
    QSize s = imageSize;
    if (scaleMode == 0) {
        if (available.width() < s.width() || available.height() < s.height()) {
            s.scale(available, Qt::KeepAspectRatio);
        }
    } else if (scaleMode == 1) {
        s.scale(available, Qt::KeepAspectRatio);
    } else {
        s = available;
    }
    const QPoint c = widgetRect.center();
    int x = c.x() - s.width() / 2;
    int y = c.y() - s.height() / 2;
    // An even coordinate moves on by one pixel, so the corner always lies on odd coordinates.
    if (x % 2 == 0) {
        x += 1;
    }
    if (y % 2 == 0) {
        y += 1;
    }
    return QRect(x, y, s.width(), s.height());
}

QPixmap QUIHelper::getPixmap(QWidget *widget, const QPixmap &pixmap, bool scale)
{
    // Without a widget there is no size to fit: the pixmap stays as it is.
    if (pixmap.isNull() || !widget) {
        return pixmap;
    }
    // Without the scale flag a pixmap is only ever made smaller. A 200 x 100 pixmap in a 100 x 100
    // widget becomes 98 x 49, as two pixels are kept free in each direction.
    if (scale || widget->width() < pixmap.width() || widget->height() < pixmap.height()) {
        return pixmap.scaled(widget->width() - 2, widget->height() - 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return pixmap;
}

// Changes the caller's image in place. Mode 0 only shrinks, so 800 x 600 for 400 x 400 becomes 400
// x 300 and a smaller image is left alone. Mode 1 fits it either way, and other modes ignore the
// proportions.
void QUIHelper::getScaledImage(QImage &image, const QSize &size, int scaleMode, bool fast)
{
    const Qt::TransformationMode mode = fast ? Qt::FastTransformation : Qt::SmoothTransformation;
    if (scaleMode == 0) {
        if (image.width() > size.width() || image.height() > size.height()) {
            image = image.scaled(size, Qt::KeepAspectRatio, mode);
        }
    } else if (scaleMode == 1) {
        image = image.scaled(size, Qt::KeepAspectRatio, mode);
    } else {
        image = image.scaled(size, Qt::IgnoreAspectRatio, mode);
    }
}

void QUIHelper::setPixmap(QLabel *label, const QString &file, bool)
{
    if (!label) {
        return;
    }
    if (!QFile::exists(file)) {
        // A missing file empties the label, so no earlier picture stays in view.
        label->clear();
        return;
    }
    QPixmap pixmap(file);
    // Compared with the label's current size; a picture that already fits is shown unscaled.
    if (!pixmap.isNull() && (pixmap.width() > label->width() || pixmap.height() > label->height())) {
        pixmap = pixmap.scaled(label->width() - 2, label->height() - 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    label->setPixmap(pixmap);
}
