// Painting of the video widget base (border, background, RGB picture, graph
// and OSD items), the overlay lists and the style properties.
#include <QDateTime>
#include <QPainter>
#include <QPaintEvent>

#include "abstract_video_widget.h"
#include "banner_widget.h"
#include "video_layout.h"

namespace
{

// Only the exact value Qt::transparent matches; another colour with alpha 0 does not. The painting
// code takes this value to mean that no colour was set.
bool isTransparent(const QColor &color)
{
    return color == QColor(Qt::transparent);
}

template <typename Item> Item *findByName(const QList<Item *> &list, const QString &name)
{
    for (Item *item : list)
        if (item->name == name)
            return item;
    return nullptr;
}

// Deletes the first item of that name along with its list entry. Further items with the same name,
// which the append methods allow, stay.
template <typename Item> void removeByName(QList<Item *> &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->name == name) {
            delete list.takeAt(i);
            return;
        }
    }
}

// Formats 1 to 3 read the clock at the moment of painting, so a shown time moves on only when the
// OSD widget is repainted. Other values give the item's own text.
QString osdText(const OsdInfo &osd)
{
    const QDateTime now = QDateTime::currentDateTime();
    switch (osd.format) {
    case 1:
        return now.toString(QStringLiteral("yyyy-MM-dd"));
    case 2:
        return now.toString(QStringLiteral("HH:mm:ss"));
    case 3:
        return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return osd.text;
    }
}

} // namespace

// Paints on osdWidget from inside its own paint event, the time when Qt allows a painter on a
// widget. The event is then passed on, so whatever osdWidget paints itself comes on top.
bool AbstractVideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == osdWidget && event->type() == QEvent::Paint)
        paintOsdWidget();
    return QWidget::eventFilter(watched, event);
}

void AbstractVideoWidget::paintOsdWidget()
{
    // An unset colour is filled in from the palette and stored, so later palette changes no longer
    // affect it.
    if (isTransparent(widgetPara.borderColor))
        widgetPara.borderColor = palette().shadow().color();
    if (isTransparent(widgetPara.textColor))
        widgetPara.textColor = palette().windowText().color();

    QPainter painter(osdWidget);
    painter.setRenderHint(QPainter::Antialiasing);

    if (widgetPara.borderWidth > 0)
        painter.setPen(QPen(hasFocus() ? widgetPara.focusColor : widgetPara.borderColor, widgetPara.borderWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(isTransparent(widgetPara.bgColor) ? QBrush(Qt::NoBrush) : QBrush(widgetPara.bgColor));
    // The painter works on osdWidget but with this widget's rect(), so both must share size and
    // origin. Border and background come first, the picture covers them and the OSD goes on top.
    painter.drawRect(rect());

    if (image.isNull())
        drawBackground(painter);
    else
        drawImage(painter);
    drawOsd(painter);
}

void AbstractVideoWidget::drawBackground(QPainter &painter)
{
    if (videoWidth != 0)
        return;
    // A visible renderer shows the picture itself, so the placeholder must not be painted over it.
    for (VideoRenderer *renderer : {yuvWidget, nv12Widget, nv12D3D9Widget, nv12D3D11Widget})
        if (renderer && renderer->rendererWidget()->isVisible())
            return;
    painter.save();
    if (widgetPara.bgImage.isNull()) {
        painter.setPen(widgetPara.textColor);
        QFont font;
        font.setPixelSize(widgetPara.bgTextSize);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, widgetPara.bgText);
    } else {
        const QRect target = framesmith::pictureRect(rect(), widgetPara.bgImage.size(), 2, ScaleMode_Auto);
        painter.drawImage(target, widgetPara.bgImage);
    }
    painter.restore();
}

// Graphs are drawn into the image itself, in picture pixels, so they scale and zoom along with it.
// The inner block ends the painter on the image before the image is drawn to the widget.
void AbstractVideoWidget::drawImage(QPainter &painter)
{
    const QList<GraphInfo *> graphs = graphList;
    if (!graphs.isEmpty()) {
        QPainter onImage(&image);
        onImage.setRenderHint(QPainter::Antialiasing, false);
        onImage.setBrush(Qt::NoBrush);
        for (const GraphInfo *graph : graphs) {
            onImage.setPen(QPen(graph->borderColor, graph->borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            if (!graph->rect.isEmpty())
                onImage.drawRect(graph->rect);
            if (!graph->path.isEmpty())
                onImage.drawPath(graph->path);
            // Two points are enough and give a line; with three or more the polygon is closed from
            // the last point to the first.
            if (graph->points.size() >= 2)
                onImage.drawPolygon(QPolygon(graph->points.toVector()));
        }
    }

    // Zoom starts from the whole picture when no rectangle is set yet. With zoom off the rectangle
    // is reset on each paint, so the next zoom begins at full view again.
    if (digitalZoom) {
        if (zoomRect.isNull() || zoomRect.isEmpty())
            zoomRect = imageRect;
        painter.drawImage(QRectF(videoRect), image, zoomRect);
    } else {
        zoomRect = imageRect;
        painter.drawImage(videoRect, image);
    }
}

void AbstractVideoWidget::drawOsd(QPainter &painter)
{
    if (onlyAudio || widgetPara.videoMode == VideoMode_Hwnd)
        return;
    // Items keep 5 pixels clear of the border. With a border of 2 the inset is 7, so a 640 x 360
    // widget leaves an area of 626 x 346 starting at (7, 7).
    const int inset = widgetPara.borderWidth + 5;
    const QRect area = rect().adjusted(inset, inset, -inset, -inset);
    const QList<OsdInfo *> items = osdList;
    framesmith::OsdAnchor anchor;
    anchor.point = area.topLeft();
    for (const OsdInfo *osd : items) {
        if (!osd->visible)
            continue;
        // The previous item's anchor goes into the next call, so list order can matter to
        // placement. Hidden items are skipped before this and leave the anchor as it was.
        anchor = framesmith::osdAnchor(area, osd->image.size(), osd->position, osd->point, anchor);
        if (osd->format == 4) {
            painter.drawImage(anchor.point, osd->image);
            continue;
        }
        painter.save();
        QFont font;
        // QFont accepts only pixel sizes above zero, hence the lower limit of 1.
        font.setPixelSize(qMax(1, osd->fontSize));
        painter.setFont(font);
        painter.setPen(osd->color);
        // Position 255 draws at the anchor point, which for drawText is the left end of the
        // baseline. Other positions align the text inside the area.
        if (osd->position == 255)
            painter.drawText(anchor.point, osdText(*osd));
        else
            painter.drawText(area, int(anchor.alignment), osdText(*osd));
        painter.restore();
    }
}

// ---- overlay lists ----

void AbstractVideoWidget::setOsd(const OsdInfo &osd)
{
    // An item of the same name is overwritten in place and keeps its turn in the drawing order; a
    // new name goes to the end.
    if (OsdInfo *existing = findByName(osdList, osd.name)) {
        *existing = osd;
        return;
    }
    {
        QMutexLocker locker(&mutex);
        // The list owns this heap copy; removeOsd() and clearOsd() delete it. The inner block
        // releases the mutex before the repaint is requested.
        osdList.append(new OsdInfo(osd));
    }
    osdWidget->update();
}

// Does not look for the name first, so two items can share one. A later setOsd() or removeOsd()
// then reaches only the first of them.
void AbstractVideoWidget::appendOsd(const OsdInfo &osd)
{
    {
        QMutexLocker locker(&mutex);
        osdList.append(new OsdInfo(osd));
    }
    osdWidget->update();
}

void AbstractVideoWidget::removeOsd(const QString &name)
{
    {
        QMutexLocker locker(&mutex);
        removeByName(osdList, name);
    }
    osdWidget->update();
}

void AbstractVideoWidget::clearOsd()
{
    {
        QMutexLocker locker(&mutex);
        qDeleteAll(osdList);
        osdList.clear();
    }
    osdWidget->update();
}

// Works as setOsd() does, for the shapes that drawImage() puts into the picture; their coordinates
// are therefore picture pixels, not widget pixels.
void AbstractVideoWidget::setGraph(const GraphInfo &graph)
{
    if (GraphInfo *existing = findByName(graphList, graph.name)) {
        *existing = graph;
        return;
    }
    {
        QMutexLocker locker(&mutex);
        graphList.append(new GraphInfo(graph));
    }
    osdWidget->update();
}

void AbstractVideoWidget::appendGraph(const GraphInfo &graph)
{
    {
        QMutexLocker locker(&mutex);
        graphList.append(new GraphInfo(graph));
    }
    osdWidget->update();
}

void AbstractVideoWidget::removeGraph(const QString &name)
{
    {
        QMutexLocker locker(&mutex);
        removeByName(graphList, name);
    }
    osdWidget->update();
}

// The shapes are deleted before the list is emptied, since clear() alone would drop only the
// pointers.
void AbstractVideoWidget::clearGraph()
{
    {
        QMutexLocker locker(&mutex);
        qDeleteAll(graphList);
        graphList.clear();
    }
    osdWidget->update();
}

// ---- style properties ----

namespace
{

// Tells the setters below whether anything changed, so that setting the same value again costs no
// repaint or new style sheet.
template <typename T> bool store(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void AbstractVideoWidget::setBgTextSize(int size)
{
    if (store(widgetPara.bgTextSize, size))
        osdWidget->update();
}

void AbstractVideoWidget::setBgText(const QString &text)
{
    if (store(widgetPara.bgText, text))
        osdWidget->update();
}

void AbstractVideoWidget::setBgColor(const QColor &color)
{
    if (store(widgetPara.bgColor, color))
        osdWidget->update();
}

// Qt::transparent works as a reset here: the next paint replaces it with the palette's text
// colour. setBorderColor() behaves the same way with the shadow colour.
void AbstractVideoWidget::setTextColor(const QColor &color)
{
    if (store(widgetPara.textColor, color))
        osdWidget->update();
}

// A width of 0 or less draws no border. The width also shifts the OSD items, whose inset is built
// on it.
void AbstractVideoWidget::setBorderWidth(int width)
{
    if (store(widgetPara.borderWidth, width))
        osdWidget->update();
}

void AbstractVideoWidget::setBorderColor(const QColor &color)
{
    if (store(widgetPara.borderColor, color))
        osdWidget->update();
}

void AbstractVideoWidget::setFocusColor(const QColor &color)
{
    if (store(widgetPara.focusColor, color))
        osdWidget->update();
}

// The banner's own record is the source for these properties, so getters and setters go through it
// and not through widgetPara.
int AbstractVideoWidget::getBannerBgAlpha() const
{
    return bannerWidget->getBannerPara().bgAlpha;
}

QColor AbstractVideoWidget::getBannerBgColor() const
{
    return bannerWidget->getBannerPara().bgColor;
}

QColor AbstractVideoWidget::getBannerTextColor() const
{
    return bannerWidget->getBannerPara().textColor;
}

QColor AbstractVideoWidget::getBannerPressColor() const
{
    return bannerWidget->getBannerPara().pressColor;
}

// getBannerPara() returns a copy, so the change has to be written back. setBannerPara() merely
// stores it; initStyle() makes it visible. The buttons need no rebuilding, as only the style sheet
// depends on the colours.
void AbstractVideoWidget::setBannerBgAlpha(int alpha)
{
    BannerPara para = bannerWidget->getBannerPara();
    if (!store(para.bgAlpha, alpha))
        return;
    bannerWidget->setBannerPara(para);
    bannerWidget->initStyle();
}

void AbstractVideoWidget::setBannerBgColor(const QColor &color)
{
    BannerPara para = bannerWidget->getBannerPara();
    if (!store(para.bgColor, color))
        return;
    bannerWidget->setBannerPara(para);
    bannerWidget->initStyle();
}

void AbstractVideoWidget::setBannerTextColor(const QColor &color)
{
    BannerPara para = bannerWidget->getBannerPara();
    if (!store(para.textColor, color))
        return;
    bannerWidget->setBannerPara(para);
    bannerWidget->initStyle();
}

void AbstractVideoWidget::setBannerPressColor(const QColor &color)
{
    BannerPara para = bannerWidget->getBannerPara();
    if (!store(para.pressColor, color))
        return;
    bannerWidget->setBannerPara(para);
    bannerWidget->initStyle();
}

// Has no effect in fill mode or without a fill colour, whichever way it is called. Switching off
// stops the automatic fill but leaves the colour in the palette.
void AbstractVideoWidget::setPalettex(bool enabled)
{
    if (widgetPara.scaleMode == ScaleMode_Fill || isTransparent(widgetPara.fillColor))
        return;
    setAutoFillBackground(enabled);
    if (enabled) {
        QPalette pal = palette();
        pal.setBrush(QPalette::Window, widgetPara.fillColor);
        setPalette(pal);
    }
}
