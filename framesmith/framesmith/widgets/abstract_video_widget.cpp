// Construction, settings, layout, renderer children and the frame slots of
// the video widget base.
#include "abstract_video_widget.h"

#include <QCoreApplication>
#include <QFile>
#include <QResizeEvent>
#include <QTimer>

#include "abstract_video_thread.h"
#include "banner_widget.h"
#include "framesmith_log.h"
#include "hand_over_receivers.h"
#include "planes_to_image.h"
#include "video_layout.h"

namespace
{

// The names appear in the fallback log line and serve as object names when followPlanarLayout
// swaps renderers, so they match the names given at play start.
const char *rendererName(RendererKind kind)
{
    switch (kind) {
    case RendererKind::Yuv420p:
        return "yuvWidget";
    case RendererKind::Nv12:
        return "nv12Widget";
    case RendererKind::D3d9:
        return "nv12D3D9Widget";
    case RendererKind::D3d11:
        return "nv12D3D11Widget";
    }
    return "renderer";
}

// An exact, case-sensitive comparison; any other text counts as hardware decoding and selects the
// renderer accordingly.
bool isNone(const QString &hardware)
{
    return hardware == QLatin1String("none");
}

} // namespace

const QString AbstractVideoWidget::recordPath = QStringLiteral("./video");
const QString AbstractVideoWidget::snapPath = QStringLiteral("snap");

AbstractVideoWidget::AbstractVideoWidget(QWidget *parent) : QWidget(parent), planeConverter(new PlanesToImage)
{
    const QString cursorFile = QStringLiteral(":/primary/digital-zoom.svg");
    // Without the resource zoomCursor stays a null pixmap.
    if (QFile::exists(cursorFile))
        zoomCursor = QPixmap(cursorFile).scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("background-color:black;"));

    hwndWidget = new QWidget(this);
    hwndWidget->setObjectName(QStringLiteral("hwndWidget"));
    osdWidget = new QWidget(this);
    osdWidget->setObjectName(QStringLiteral("osdWidget"));
    // Events of osdWidget pass through this widget's eventFilter before osdWidget handles them.
    osdWidget->installEventFilter(this);

    bannerWidget = new BannerWidget(this);
    bannerWidget->setObjectName(QStringLiteral("bannerWidget"));
    connect(bannerWidget, qOverload<const QString &>(&BannerWidget::btnClicked), this,
            &AbstractVideoWidget::sig_btnClicked);
    bannerWidget->setVisible(false);

    osdTimer = new QTimer(this);
    // Frames drawn by a renderer child do not repaint osdWidget, so in the renderer modes this
    // timer refreshes it once a second during play.
    connect(osdTimer, &QTimer::timeout, osdWidget, qOverload<>(&QWidget::update));
    osdTimer->setInterval(1000);

    // A banner click is relayed as this widget's own signal and comes back here to btnClicked, so
    // outside listeners and the built-in handling see the same event.
    connect(this, &AbstractVideoWidget::sig_btnClicked, this, &AbstractVideoWidget::btnClicked);
    // Stream threads hand pictures and events to this widget blocking.
    framesmith::registerHandOverReceiver(this);
}

AbstractVideoWidget::~AbstractVideoWidget()
{
    // Done before anything is released, while the members used by the slots still exist.
    framesmith::unregisterHandOverReceiver(this);
    // Renderer children outlive this body (Qt deletes children later): they
    // must not report into a widget that is being destroyed.
    for (VideoRenderer *renderer : {yuvWidget, nv12Widget, nv12D3D9Widget, nv12D3D11Widget})
        if (renderer)
            renderer->setFailureHandler(nullptr);
    audioThread.reset();
    // The lists own their items through plain pointers; clearing a list without deleting them
    // would leak.
    qDeleteAll(osdList);
    osdList.clear();
    qDeleteAll(graphList);
    graphList.clear();
}

void AbstractVideoWidget::setVideoPara(const VideoPara &para)
{
    videoPara = para;
    // A working copy: resizeEvent overwrites it with the thread's value once there is a stream
    // thread, while videoPara keeps the request.
    hardware = para.hardware;
}

void AbstractVideoWidget::setWidgetPara(const WidgetPara &para)
{
    BannerPara banner = bannerWidget->getBannerPara();
    banner = para.bannerPara;
    // The separate bannerPosition wins over the position contained in bannerPara.
    banner.position = para.bannerPosition;
    bannerWidget->setBannerPara(banner);
    bannerWidget->initButton();
    // Visibility is handled in one direction here: false hides the banner at once, true does not
    // show it.
    if (!para.bannerVisible)
        bannerWidget->setVisible(false);

    // Compared before the assignment below, after which old and new values would be equal and no
    // relayout would be posted.
    const bool relayout = para.scaleMode != widgetPara.scaleMode || para.borderWidth != widgetPara.borderWidth;
    widgetPara = para;
    osdWidget->update();
    if (relayout)
        postResize();
}

// Stores the mode without restacking or creating anything. Play start and play finish both read it
// to choose which renderers to make and free, so it has to stay the same between them.
void AbstractVideoWidget::setVideoMode(const VideoMode &mode)
{
    if (widgetPara.videoMode != mode)
        widgetPara.videoMode = mode;
}

void AbstractVideoWidget::setScaleMode(const ScaleMode &mode)
{
    // A relayout also clears the renderers of the current mode, so an unchanged scale mode must
    // not cause one.
    if (widgetPara.scaleMode == mode)
        return;
    widgetPara.scaleMode = mode;
    postResize();
}

void AbstractVideoWidget::setVideoFlag(const QString &flag)
{
    if (widgetPara.videoFlag != flag)
        widgetPara.videoFlag = flag;
}

bool AbstractVideoWidget::getIsMinimized() const
{
    // The state belongs to the top-level window; a child widget is not minimized itself.
    return window()->isMinimized();
}

int AbstractVideoWidget::osdCount() const
{
    return osdList.size();
}

int AbstractVideoWidget::graphCount() const
{
    return graphList.size();
}

VideoRenderer *AbstractVideoWidget::getRenderer(RendererKind kind) const
{
    // The cast lets the const getter share the lookup; the slot is read here, not changed.
    return const_cast<AbstractVideoWidget *>(this)->rendererSlot(kind);
}

// Returns a reference to the member itself, so callers can store a new renderer in it or set it to
// null. Yuv420p leaves the switch and shares the final return, which gives every path a valid
// slot.
VideoRenderer *&AbstractVideoWidget::rendererSlot(RendererKind kind)
{
    switch (kind) {
    case RendererKind::Nv12:
        return nv12Widget;
    case RendererKind::D3d9:
        return nv12D3D9Widget;
    case RendererKind::D3d11:
        return nv12D3D11Widget;
    case RendererKind::Yuv420p:
        break;
    }
    return yuvWidget;
}

void AbstractVideoWidget::started()
{
    // This flag gates the picture slots: while it is false, a picture reaching the visible widget
    // clears it instead of being shown.
    isRunning = true;
}

void AbstractVideoWidget::finished()
{
    isRunning = false;
}

void AbstractVideoWidget::initWidgetHandle()
{
    // Whatever draws the picture must be on top. In painter mode, and for modes above
    // VideoMode_D3d11, that is osdWidget; in the others it is hwndWidget with its renderer child.
    const VideoMode mode = widgetPara.videoMode;
    if (mode == VideoMode_Painter || mode > VideoMode_D3d11)
        hwndWidget->stackUnder(osdWidget);
    else
        osdWidget->stackUnder(hwndWidget);
    // Restacking the two siblings may cover the banner, so it is raised last.
    bannerWidget->raise();
}

void AbstractVideoWidget::postResize()
{
    // Posted rather than called, so the layout runs from the event loop after the current call has
    // finished. Old and new size are equal because resizeEvent ignores the event and reads the
    // current state.
    QCoreApplication::postEvent(this, new QResizeEvent(size(), size()));
}

void AbstractVideoWidget::receiveSizeChanged()
{
    // The new size is not passed along; resizeEvent fetches it from the stream thread.
    postResize();
}

void AbstractVideoWidget::receiveCodecChanged()
{
    // The picture may share its pixels with the sender when copyImage is off. The connection is
    // blocking, so this reference is gone before the stream thread continues.
    image = QImage();
    osdWidget->update();
}

void AbstractVideoWidget::onDecoderDestroyed()
{
    image = QImage();
    // The rectangle of a null image is empty, so no stale picture area remains.
    imageRect = QRectF(image.rect());
    if (nv12D3D9Widget)
        nv12D3D9Widget->clear();
    osdWidget->update();
}

void AbstractVideoWidget::clear()
{
    // Besides the picture this resets the zoom and deletes the OSD and graph items. handFrame and
    // receiveImage call it for pictures that arrive while the widget is not running, so overlays
    // set before then are lost too.
    digitalZoom = false;
    videoWidth = 0;
    videoHeight = 0;
    qDeleteAll(osdList);
    osdList.clear();
    qDeleteAll(graphList);
    graphList.clear();
    zoomRect = QRectF();
    image = QImage();
    osdWidget->update();
    if (nv12D3D9Widget)
        nv12D3D9Widget->clear();
    if (nv12D3D11Widget)
        nv12D3D11Widget->clear();
}

void AbstractVideoWidget::setImage(const QImage &picture)
{
    if (picture.isNull())
        return;
    // The size is stored before the relayout is posted, because without a stream thread
    // resizeEvent works from these two members. Going from 640x480 to 800x600 posts one relayout;
    // a second 800x600 picture posts none.
    if (picture.width() != videoWidth || picture.height() != videoHeight) {
        videoWidth = picture.width();
        videoHeight = picture.height();
        postResize();
    }
    // receiveImage refuses a call without a sender unless this flag is set. Its other conditions
    // still hold: no videoThread, a visible window that is not minimized, and isRunning set.
    takingStillPicture = true;
    receiveImage(picture, 0);
    takingStillPicture = false;
}

// ---- layout ----

void AbstractVideoWidget::resizeEvent(QResizeEvent *)
{
    // With a stream thread its values replace the stored ones at each layout; without one, the
    // size from setImage stays in force.
    if (videoThread) {
        videoWidth = videoThread->getVideoWidth();
        videoHeight = videoThread->getVideoHeight();
        rotate = videoThread->getRotate();
        onlyAudio = videoThread->getOnlyAudio();
        hardware = videoThread->getHardware();
    }
    // A quarter turn swaps the sides before the aspect ratio is used: 1920x1080 is laid out as
    // 1080x1920.
    const QSize picture = rotate == 90 ? QSize(videoHeight, videoWidth) : QSize(videoWidth, videoHeight);
    // Filling without a border needs no picture size, so this also works while the size is still
    // 0x0.
    if (widgetPara.borderWidth == 0 && widgetPara.scaleMode == ScaleMode_Fill)
        videoRect = rect();
    else
        videoRect = framesmith::pictureRect(rect(), picture, widgetPara.borderWidth, widgetPara.scaleMode);
    hwndWidget->setGeometry(videoRect);
    // Covers the whole widget, not just videoRect, because border and background are painted
    // outside the picture as well.
    osdWidget->setGeometry(rect());

    QRect banner;
    // When no rectangle can be computed the banner keeps its previous geometry.
    if (framesmith::bannerRect(size(), widgetPara.borderWidth, widgetPara.bannerSize, widgetPara.bannerPosition,
                               &banner))
        bannerWidget->setGeometry(banner);

    // Comes after hwndWidget got its geometry, since the renderers are sized from it.
    layoutRenderers();
}

void AbstractVideoWidget::layoutRenderers()
{
    // The renderers are children of hwndWidget, so their rectangle starts at 0,0 and not at the
    // position of videoRect.
    const QRect r(0, 0, hwndWidget->width(), hwndWidget->height());
    auto place = [&r](VideoRenderer *renderer) {
        if (renderer)
            renderer->rendererWidget()->setGeometry(r);
    };
    switch (widgetPara.videoMode) {
    case VideoMode_Opengl:
        // Clearing drops the picture drawn for the old geometry; the background shows until the
        // next frame.
        if (yuvWidget)
            yuvWidget->clear();
        if (nv12Widget)
            nv12Widget->clear();
        // One of the two exists: the one the pictures need.
        place(yuvWidget ? yuvWidget : nv12Widget);
        break;
    case VideoMode_D3d9:
        if (nv12D3D9Widget) {
            nv12D3D9Widget->clear();
            // With software decoding an existing surface renderer is cleared but not resized.
            if (!isNone(hardware))
                place(nv12D3D9Widget);
        }
        break;
    case VideoMode_D3d11:
        if (nv12D3D11Widget) {
            nv12D3D11Widget->clear();
            if (!isNone(hardware))
                place(nv12D3D11Widget);
        }
        break;
    default:
        break;
    }
}

// ---- renderer children ----

VideoRenderer *AbstractVideoWidget::newRenderer(RendererKind kind, const QString &objectName)
{
    VideoRenderer *&slot = rendererSlot(kind);
    // An existing renderer is reused, so a repeated play start does not create a second child.
    if (slot)
        return slot;
    VideoRenderer *renderer = createVideoRenderer(kind, hwndWidget);
    if (!renderer) {
        // Null tells the caller there is no renderer, but by then the widget has already switched
        // to the fallback.
        useRendererFallback(kind, QStringLiteral("not available"));
        return nullptr;
    }
    slot = renderer;
    QWidget *widget = renderer->rendererWidget();
    widget->setObjectName(objectName);
    widget->setVisible(true);
    renderer->clear();
    // The handler captures this widget, which is why both freeRenderer and the destructor remove
    // it before the renderer goes away.
    renderer->setFailureHandler([this, kind](const QString &reason) { onRendererFailed(kind, reason); });
    return renderer;
}

void AbstractVideoWidget::freeRenderer(VideoRenderer *&renderer)
{
    if (!renderer)
        return;
    // The slot is emptied before the teardown, so code that runs during clear, hide or close finds
    // no renderer there instead of one that is half gone.
    VideoRenderer *gone = renderer;
    renderer = nullptr;
    gone->setFailureHandler(nullptr);
    gone->clear();
    QWidget *widget = gone->rendererWidget();
    widget->hide();
    widget->close();
    delete widget;
}

void AbstractVideoWidget::onRendererFailed(RendererKind kind, const QString &reason)
{
    // The fallback starts at once, so the next planar frame can already be painted although the
    // failed renderer still exists.
    useRendererFallback(kind, reason);
    // The report may come from inside the renderer's own paint or GL
    // callback: it is taken away once that call has returned.
    QMetaObject::invokeMethod(
        this,
        [this, kind] {
            VideoRenderer *&slot = rendererSlot(kind);
            // Checked again because the slot may have changed while the call was queued: it can be
            // empty, or hold a newer renderer that works and must stay.
            if (slot && slot->hasFailed())
                freeRenderer(slot);
        },
        Qt::QueuedConnection);
}

void AbstractVideoWidget::useRendererFallback(RendererKind kind, const QString &reason)
{
    // Planar frames are in memory and can be converted to an image; for hardware surfaces there is
    // no such path, so the background is what remains.
    const bool planar = kind == RendererKind::Yuv420p || kind == RendererKind::Nv12;
    FS_LOG_WARNING(QStringLiteral("(abvdwgt) renderer %1 %2, %3")
                       .arg(QLatin1String(rendererName(kind)), reason,
                            planar ? QStringLiteral("painting frames") : QStringLiteral("showing background")));
    // Stays set until receivePlayFinsh, and keeps followPlanarLayout from creating another
    // renderer in the meantime.
    painterFallback = true;
    // The picture is painted on osdWidget, which must not lie under the
    // (now empty) renderer container.
    hwndWidget->stackUnder(osdWidget);
    bannerWidget->raise();
}

void AbstractVideoWidget::newOpenglWidgets()
{
    // Software decoding is expected to deliver three planes and hardware decoding NV12. If the
    // first frames show otherwise, followPlanarLayout swaps the renderer.
    if (isNone(hardware))
        newRenderer(RendererKind::Yuv420p, QStringLiteral("yuvWidget"));
    else
        newRenderer(RendererKind::Nv12, QStringLiteral("nv12Widget"));
    // Called directly so that the new child has its geometry before the first frame; the event is
    // not used, so null is fine.
    resizeEvent(nullptr);
}

void AbstractVideoWidget::newD3D9Widgets()
{
    // Returning before newRenderer means software decoding in this mode does not count as a
    // renderer failure and sets no fallback.
    if (isNone(hardware))
        return;
    newRenderer(RendererKind::D3d9, QStringLiteral("nv12D3D9Widget"));
    resizeEvent(nullptr);
}

void AbstractVideoWidget::newD3D11Widgets()
{
    if (isNone(hardware))
        return;
    newRenderer(RendererKind::D3d11, QStringLiteral("nv12D3D11Widget"));
}

void AbstractVideoWidget::freeOpenglWidgets()
{
    // Both are freed because the layout may have changed during play; freeRenderer skips an empty
    // slot.
    freeRenderer(yuvWidget);
    freeRenderer(nv12Widget);
}

void AbstractVideoWidget::freeD3D9Widgets()
{
    freeRenderer(nv12D3D9Widget);
}

void AbstractVideoWidget::freeD3D11Widgets()
{
    freeRenderer(nv12D3D11Widget);
}

// ---- play start and finish ----

void AbstractVideoWidget::receivePlayStart(int)
{
    const VideoMode mode = widgetPara.videoMode;
    // In these modes the picture is drawn into the native window from outside Qt's painting, and
    // Qt repainting hwndWidget would draw over it.
    if (mode == VideoMode_Hwnd || mode == VideoMode_D3d9 || mode == VideoMode_D3d11)
        hwndWidget->setUpdatesEnabled(false);
    // Has to run before the renderers are made: it takes the hardware name from the stream thread,
    // and the functions called below choose by that name.
    resizeEvent(nullptr);
    osdWidget->update();
    setPalettex(true);
    // Applies the stored setting again for the stream that is starting.
    setMuted(widgetPara.muted);
    switch (mode) {
    case VideoMode_Opengl:
        osdTimer->start();
        newOpenglWidgets();
        break;
    case VideoMode_D3d9:
        osdTimer->start();
        newD3D9Widgets();
        break;
    case VideoMode_D3d11:
        osdTimer->start();
        newD3D11Widgets();
        break;
    default:
        break;
    }
}

void AbstractVideoWidget::receivePlayFinsh(QObject *)
{
    const VideoMode mode = widgetPara.videoMode;
    // Undoes the update block from play start, so Qt paints the container again.
    if (mode == VideoMode_Hwnd || mode == VideoMode_D3d9 || mode == VideoMode_D3d11)
        hwndWidget->setUpdatesEnabled(true);
    setPalettex(false);
    switch (mode) {
    case VideoMode_Opengl:
        osdTimer->stop();
        freeOpenglWidgets();
        break;
    case VideoMode_D3d9:
        osdTimer->stop();
        freeD3D9Widgets();
        break;
    case VideoMode_D3d11:
        osdTimer->stop();
        freeD3D11Widgets();
        break;
    default:
        break;
    }
    // The fallback put hwndWidget under osdWidget. With the flag cleared, initWidgetHandle
    // restores the order that belongs to the mode, and the next play start can try a renderer
    // again.
    if (painterFallback) {
        painterFallback = false;
        initWidgetHandle();
    }
    // Emitted last, so listeners find the renderers of this mode freed and the stacking restored.
    emit sig_receivePlayFinsh();
}

// ---- frames ----

void AbstractVideoWidget::connectPictureSignals(AbstractVideoThread *thread)
{
    // A blocking connection deadlocks if the signal is emitted in the thread that runs the slot,
    // so these signals must come from the stream thread. Unique keeps a repeated connect from
    // delivering a frame twice.
    const auto blocking = Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection);
    connect(thread, SIGNAL(receiveImage(QImage, int)), this, SLOT(receiveImage(QImage, int)), Qt::UniqueConnection);
    connect(thread, SIGNAL(snapImage(QImage, QString)), this, SIGNAL(snapImage(QImage, QString)), Qt::UniqueConnection);
    // The frame slots differ only in their parameters; the written signatures select the matching
    // overload on both sides.
    connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32)), this,
            SLOT(receiveFrame(int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32)), blocking);
    connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, quint8 *, quint32, quint32)), this,
            SLOT(receiveFrame(int, int, quint8 *, quint8 *, quint32, quint32)), blocking);
    connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, bool)), this, SLOT(receiveFrame(int, int, quint8 *, bool)),
            blocking);
    connect(thread, SIGNAL(receiveFrame(int, int, quint8 *, qint32, bool)), this,
            SLOT(receiveFrame(int, int, quint8 *, qint32, bool)), blocking);
    connect(thread, SIGNAL(receiveSizeChanged()), this, SLOT(receiveSizeChanged()));
    connect(thread, SIGNAL(receiveCodecChanged()), this, SLOT(receiveCodecChanged()), blocking);
}

void AbstractVideoWidget::disconnectPictureSignals(AbstractVideoThread *thread)
{
    // The signatures must match those used to connect, otherwise the disconnect finds nothing and
    // the old thread stays wired.
    disconnect(thread, SIGNAL(receiveImage(QImage, int)), this, SLOT(receiveImage(QImage, int)));
    disconnect(thread, SIGNAL(snapImage(QImage, QString)), this, SIGNAL(snapImage(QImage, QString)));
    disconnect(thread, SIGNAL(receiveFrame(int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32)), this,
               SLOT(receiveFrame(int, int, quint8 *, quint8 *, quint8 *, quint32, quint32, quint32)));
    disconnect(thread, SIGNAL(receiveFrame(int, int, quint8 *, quint8 *, quint32, quint32)), this,
               SLOT(receiveFrame(int, int, quint8 *, quint8 *, quint32, quint32)));
    disconnect(thread, SIGNAL(receiveFrame(int, int, quint8 *, bool)), this,
               SLOT(receiveFrame(int, int, quint8 *, bool)));
    disconnect(thread, SIGNAL(receiveFrame(int, int, quint8 *, qint32, bool)), this,
               SLOT(receiveFrame(int, int, quint8 *, qint32, bool)));
    disconnect(thread, SIGNAL(receiveSizeChanged()), this, SLOT(receiveSizeChanged()));
    disconnect(thread, SIGNAL(receiveCodecChanged()), this, SLOT(receiveCodecChanged()));
}

void AbstractVideoWidget::followPlanarLayout(RendererKind kind)
{
    // Only a renderer the play start made is replaced: none is made for a
    // picture that arrives after the play finished.
    VideoRenderer *&other = kind == RendererKind::Yuv420p ? nv12Widget : yuvWidget;
    // Nothing is done outside OpenGL mode, during the fallback, or when the right renderer is
    // already there. For example, a hardware name that led to nv12Widget is followed by a Yuv420p
    // frame: yuvWidget is empty and nv12Widget is set, so the swap goes ahead.
    if (widgetPara.videoMode != VideoMode_Opengl || painterFallback || rendererSlot(kind) || !other)
        return;
    // Freed first, so at most one planar renderer exists when layoutRenderers picks the one to
    // place.
    freeRenderer(other);
    // If this fails it sets painterFallback, and handFrame then paints the very same frame as an
    // image.
    newRenderer(kind, QLatin1String(rendererName(kind)));
    layoutRenderers();
}

void AbstractVideoWidget::handFrame(QObject *from, const RendererFrame &frame)
{
    // Frames from a thread this widget no longer follows are dropped before they can touch its
    // state.
    if (from != videoThread)
        return;
    const bool planar = frame.kind == RendererKind::Yuv420p || frame.kind == RendererKind::Nv12;
    const bool shown = isVisible() && !getIsMinimized();
    // Must come before the slot is read below, because it may free one renderer and create
    // another.
    if (planar && shown && isRunning)
        followPlanarLayout(frame.kind);
    VideoRenderer *renderer = rendererSlot(frame.kind);
    const bool usable = renderer && !renderer->hasFailed();
    if (shown) {
        // A frame delivered after the stop wipes the widget instead of bringing the picture back.
        if (!isRunning) {
            clear();
            return;
        }
        // With videoThread null, a call without a sender passes the first check; it is turned away
        // here.
        if (!from)
            return;
        if (usable) {
            // The rectangle is in picture pixels. zoomRect follows it so the full picture is
            // shown, but an active digital zoom keeps the section the user chose.
            imageRect = QRectF(0, 0, frame.width, frame.height);
            if (!digitalZoom)
                zoomRect = imageRect;
            renderer->renderFrame(frame);
        } else if (painterFallback && planar) {
            showPlanesAsImage(frame);
        }
        return;
    }
    // While the widget is hidden or minimized frames are not drawn, and clearing the renderer
    // keeps an old picture from showing when the widget returns.
    if (from && usable)
        renderer->clear();
}

void AbstractVideoWidget::showPlanesAsImage(const RendererFrame &frame)
{
    const QImage converted = planeConverter->convert(frame);
    // A failed conversion leaves the previous picture on screen.
    if (converted.isNull())
        return;
    image = converted;
    imageRect = QRectF(image.rect());
    osdWidget->update();
}

void AbstractVideoWidget::receiveFrame(int width, int height, quint8 *data, qint32 index, bool codecChanged)
{
    RendererFrame frame;
    frame.kind = RendererKind::D3d11;
    frame.width = width;
    frame.height = height;
    // For this kind the pointer stands for a texture array and index selects the slice; there are
    // no rows in memory, so the line sizes keep their defaults.
    frame.plane[0] = data;
    frame.index = index;
    frame.codecChanged = codecChanged;
    // sender is meaningful only inside a slot run by a signal, so each receiveFrame variant reads
    // it here and passes it on. A direct call yields null and does not show a frame.
    handFrame(sender(), frame);
}

void AbstractVideoWidget::receiveFrame(int width, int height, quint8 *data, bool codecChanged)
{
    RendererFrame frame;
    frame.kind = RendererKind::D3d9;
    frame.width = width;
    frame.height = height;
    // A single surface without a slice, so index keeps its default.
    frame.plane[0] = data;
    frame.codecChanged = codecChanged;
    handFrame(sender(), frame);
}

void AbstractVideoWidget::receiveFrame(int width, int height, quint8 *dataY, quint8 *dataUV, quint32 linesizeY,
                                       quint32 linesizeUV)
{
    RendererFrame frame;
    frame.kind = RendererKind::Nv12;
    frame.width = width;
    frame.height = height;
    frame.plane[0] = dataY;
    // U and V are interleaved in one plane with its own line size; the third plane stays unset.
    frame.plane[1] = dataUV;
    frame.linesize[0] = linesizeY;
    frame.linesize[1] = linesizeUV;
    handFrame(sender(), frame);
}

void AbstractVideoWidget::receiveFrame(int width, int height, quint8 *dataY, quint8 *dataU, quint8 *dataV,
                                       quint32 linesizeY, quint32 linesizeU, quint32 linesizeV)
{
    RendererFrame frame;
    frame.kind = RendererKind::Yuv420p;
    frame.width = width;
    frame.height = height;
    frame.plane[0] = dataY;
    frame.plane[1] = dataU;
    frame.plane[2] = dataV;
    // Line sizes can exceed the visible width because of padding, so they travel with the planes
    // instead of being derived from the width.
    frame.linesize[0] = linesizeY;
    frame.linesize[1] = linesizeU;
    frame.linesize[2] = linesizeV;
    handFrame(sender(), frame);
}

void AbstractVideoWidget::receiveImage(const QImage &picture, int)
{
    // A picture queued by a stream thread that was freed before it arrived
    // also comes without a sender; it must not reach a stopped widget.
    const QObject *from = sender();
    if (from != videoThread || (!from && !takingStillPicture) || !isVisible())
        return;
    // A minimized window drops the picture and keeps the last one, whereas handFrame clears the
    // renderer in that case.
    if (getIsMinimized())
        return;
    if (!isRunning) {
        clear();
        return;
    }
    // Plain assignment shares the pixel data with the sender's image. copy makes the widget
    // independent of a buffer the sender may reuse, at the cost of duplicating each picture.
    image = widgetPara.copyImage ? picture.copy() : picture;
    imageRect = QRectF(image.rect());
    // This only schedules a paint, so the picture has to stay in the member until the paint event
    // arrives.
    osdWidget->update();
}
