// Mouse, wheel, hover and drag-and-drop handling of the video widget base:
// digital zoom, the hover banner and file drops; and the recording controls
// passed on to the recording stream thread.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "abstract_video_thread.h"
#include "abstract_video_widget.h"
#include "banner_widget.h"

namespace
{

const char *const kItemListMime = "application/x-qabstractitemmodeldatalist";
const char *const kUriListMime = "text/uri-list";

} // namespace

// Switching zoom on only sets the flag here. The renderer hears of it with the first drag or wheel
// step, which also hands it the rectangle; switching off reaches it at once.
void AbstractVideoWidget::setDigitalZoom(bool enabled)
{
    digitalZoom = enabled;
    if (!enabled && nv12D3D9Widget)
        nv12D3D9Widget->setDigitalZoom(false);
}

void AbstractVideoWidget::mousePressEvent(QMouseEvent *event)
{
    // The point saved here is what the first move event measures its shift from.
    if (digitalZoom && event->button() == Qt::LeftButton) {
        zoomDragging = true;
        lastPoint = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void AbstractVideoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    zoomDragging = false;
    QWidget::mouseReleaseEvent(event);
}

void AbstractVideoWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (digitalZoom && zoomDragging) {
        // The shift in widget pixels is scaled to picture pixels and subtracted, so the picture
        // follows the mouse. In a widget 800 wide with a zoomRect 400 wide, dragging 80 to the
        // right moves x by 400 * 80 / 800 = 40 to the left. The qMax(1, ...) guards against
        // dividing by a zero size.
        const QPoint delta = event->pos() - lastPoint;
        const qreal w = zoomRect.width();
        const qreal h = zoomRect.height();
        const qreal x = qMax<qreal>(0, zoomRect.x() - w * delta.x() / qMax(1, width()));
        const qreal y = qMax<qreal>(0, zoomRect.y() - h * delta.y() / qMax(1, height()));
        // A step that would reach the right or bottom edge is dropped whole. As the test is
        // strict, a rectangle that covers the full picture cannot be dragged.
        if (x + w < imageRect.x() + imageRect.width() && y + h < imageRect.y() + imageRect.height()) {
            zoomRect = QRectF(x, y, w, h);
            if (nv12D3D9Widget) {
                nv12D3D9Widget->setDigitalZoomRect(zoomRect);
                nv12D3D9Widget->setDigitalZoom(true);
            }
            osdWidget->update();
        }
        lastPoint = event->pos();
    }
    QWidget::mouseMoveEvent(event);
}

void AbstractVideoWidget::wheelEvent(QWheelEvent *event)
{
    if (!digitalZoom) {
        QWidget::wheelEvent(event);
        return;
    }
    // angleDelta counts eighths of a degree: a notch of 120 gives d = 15 and s = 15 / 360 * 0.1,
    // about 0.0042. Each side moves in by that share, so a width of 1920 shrinks by 16 to 1904; a
    // negative d widens it.
    const int d = event->angleDelta().y() / 8;
    const qreal s = (d / 360.0) * 0.1;
    // Zooming in ends once either picture side is four times that of the rectangle. The event is
    // still accepted, so it does not go on to a parent widget.
    if (d > 0 && (imageRect.width() >= 4 * zoomRect.width() || imageRect.height() >= 4 * zoomRect.height())) {
        event->accept();
        return;
    }
    const QPointF centre = zoomRect.center();
    // A rectangle without area contains no point, so an unset zoomRect ends here.
    if (!zoomRect.contains(centre)) {
        QWidget::wheelEvent(event);
        return;
    }
    const qreal w = zoomRect.width();
    const qreal h = zoomRect.height();
    qreal left = zoomRect.x() + w * s;
    qreal top = zoomRect.y() + h * s;
    qreal right = left + w * (1 - 2 * s);
    qreal bottom = top + h * (1 - 2 * s);
    // Zooming out can push sides past the picture; clamping each one lets the rectangle grow to
    // the full picture and no further.
    left = qMax(left, imageRect.left());
    top = qMax(top, imageRect.top());
    right = qMin(right, imageRect.x() + imageRect.width());
    bottom = qMin(bottom, imageRect.y() + imageRect.height());
    zoomRect = QRectF(QPointF(left, top), QPointF(right, bottom));
    if (nv12D3D9Widget) {
        nv12D3D9Widget->setDigitalZoomRect(zoomRect);
        nv12D3D9Widget->setDigitalZoom(true);
    }
    osdWidget->update();
    event->accept();
}

void AbstractVideoWidget::enterEvent(QEvent *event)
{
    if (isRunning && widgetPara.bannerVisible && !onlyAudio && videoWidth > 0) {
        bannerWidget->setVisible(true);
        bannerWidget->raise();
        bannerWidget->showInfo(widgetPara.bannerPara.text);
    }
    if (digitalZoom && !zoomCursor.isNull())
        setCursor(QCursor(zoomCursor, zoomCursor.width() / 2, zoomCursor.height() / 2));
    QWidget::enterEvent(event);
}

void AbstractVideoWidget::leaveEvent(QEvent *event)
{
    bannerWidget->setVisible(false);
    unsetCursor();
    QWidget::leaveEvent(event);
}

void AbstractVideoWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Without an accepted enter event Qt delivers no drop, so dropEvent sees only these two
    // formats.
    if (event->mimeData()->hasFormat(QLatin1String(kItemListMime))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else if (event->mimeData()->hasFormat(QLatin1String(kUriListMime))) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AbstractVideoWidget::dropEvent(QDropEvent *event)
{
    QString text;
    const QMimeData *mime = event->mimeData();
    if (mime->hasUrls()) {
        // A URL that is not a local file gives an empty path, and then no signal is sent.
        text = mime->urls().first().toLocalFile();
    } else if (mime->hasFormat(QLatin1String(kItemListMime))) {
        if (auto *tree = qobject_cast<QTreeWidget *>(event->source())) {
            QTreeWidgetItem *item = tree->currentItem();
            // Only child items count; a top-level item of the tree is ignored.
            if (item && item->parent())
                text = item->data(0, Qt::UserRole).toString();
        }
    }
    if (!text.isEmpty())
        emit sig_fileDrag(text);
}

void AbstractVideoWidget::closeEvent(QCloseEvent *event)
{
    osdTimer->stop();
    QWidget::closeEvent(event);
}

void AbstractVideoWidget::btnClicked(const QString &) {}

// ---- recording and snapshot ----

void AbstractVideoWidget::snap(const QString &, bool) {}

void AbstractVideoWidget::setSaveInterval(int interval)
{
    if (recordThread)
        recordThread->setSaveInterval(AbstractVideoThread::MANUAL_RECORD, interval);
}

void AbstractVideoWidget::recordStart(const QString &path)
{
    if (!recordThread)
        return;
    // The path is set before the start, so that the recording finds it in place.
    recordThread->setSavePath(AbstractVideoThread::MANUAL_RECORD, path);
    recordThread->recordStart(AbstractVideoThread::MANUAL_RECORD);
}

void AbstractVideoWidget::recordStop()
{
    if (recordThread)
        recordThread->recordStop(AbstractVideoThread::MANUAL_RECORD);
}

void AbstractVideoWidget::talkStart() {}

void AbstractVideoWidget::talkStop() {}
