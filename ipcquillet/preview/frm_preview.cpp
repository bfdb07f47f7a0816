/*
 * Shows the live pictures of one device in a frameless window. start() creates a video widget per
 * channel, with channel 0 filling the video area and, on a two-channel device, channel 1 as a
 * draggable inset a third as wide and high. mainIndex and insetIndex record which picture has
 * which role; resizing, double clicks and swapping all go through them. Closing the window runs
 * stop(), which ends the streams, frees the pictures and then lets sig_previewClosed go out. A PTZ
 * panel over the picture is toggled from the context menu.
 */
#include "frm_preview.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>

#include "Logger.h"
#include "app_values.h"
#include "frameless_widget.h"
#include "frm_ipc_ptz.h"
#include "frm_preview_form.h"
#include "live_video_widget.h"
#include "move_widget_helper.h"
#include "quihelper.h"
#include "setup_config.h"

namespace
{

// The application font's size; the background text is drawn 10 points larger.
constexpr int kAppFontSize = 12;
constexpr int kConnectTimeoutMs = 3000;

} // namespace

FrmPreview::FrmPreview(QWidget *parent) : QWidget(parent), ui(new FrmPreviewForm)
{
    ui->setupUi(this);
    initForm();
}

FrmPreview::~FrmPreview()
{
    // The widgets are children of the video area; they go before Qt deletes
    // the children so that nothing is deleted twice.
    releaseVideoWidgets();
    // Cleared only while it still points here, since another form may have taken the place in the
    // meantime.
    if (QUIHelper::centerBaseForm == this)
        QUIHelper::centerBaseForm = nullptr;
    delete ui;
}

void FrmPreview::initForm()
{
    ui->QUIWidgetTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->QUILabTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->QUIWidgetMain->setProperty("form", QStringLiteral("context"));
    ui->btnMenuMin->setVisible(false);
    ui->btnMenuMax->setVisible(false);
    QUIHelper::setSvgIcon(ui->QUILabIco, QStringLiteral(":/primary/tb_video.svg"), QSize(20, 20));
    QUIHelper::setSvgIcon(ui->btnMenuClose, QStringLiteral(":/primary/mw_close.svg"));

    // Keys and double clicks are handled in eventFilter(). start() adds the same filter to each
    // picture, because a picture covers the video area and receives the events itself.
    ui->QUIWidgetTitle->installEventFilter(this);
    ui->QUIWidgetMain->installEventFilter(this);

    // Created without a parent; adding it to the layout below makes it a child of the video area,
    // which then deletes it.
    ptzWidget = new FrmIpcPtz;
    QLayout *videoLayout = ui->QUIWidgetMain->layout();
    videoLayout->setSpacing(0);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    videoLayout->addWidget(ptzWidget);
    videoLayout->setAlignment(ptzWidget, Qt::AlignRight | Qt::AlignTop);
    ptzWidget->hide();
    ptzMover = new MoveWidgetHelper(this);
    ptzMover->setInControl(true);
    ptzMover->setLeftButton(true);
    ptzMover->setWidget(ptzWidget, ui->QUIWidgetMain);

    connect(ui->QUIWidgetMain, &QWidget::customContextMenuRequested, this, &FrmPreview::showPtzMenu);

    setMaximumSize(QUIHelper::deskSize());
    QUIHelper::centerBaseForm = this;
    QUIHelper::setFramelessForm(this, false, false, true, false);
    framelessHelper = new FramelessWidget(this);
    framelessHelper->setWidget(this);
    framelessHelper->setTitleBar(ui->QUIWidgetTitle);
}

void FrmPreview::showPtzMenu(const QPoint &)
{
    QMenu menu(this);
    QAction *action = menu.addAction(tr("PTZ Control"));
    connect(action, &QAction::triggered, this, &FrmPreview::togglePtzPanel);
    // exec() returns only when the menu is closed, so the menu can live on the stack.
    menu.exec(QCursor::pos());
}

void FrmPreview::togglePtzPanel()
{
    if (ptzWidget->isVisible()) {
        ptzWidget->hide();
    } else {
        // The pictures are created after the panel under the same parent and so lie above it.
        // Without raise() the panel would open behind them.
        ptzWidget->raise();
        ptzWidget->show();
    }
}

QSharedPointer<MoveWidgetHelper> FrmPreview::makeInsetMover(QWidget *inset, QWidget *container)
{
    // The mover has both a shared pointer and this window as owner. That works as long as the
    // pointers go first, which the destructor ensures through releaseVideoWidgets().
    QSharedPointer<MoveWidgetHelper> mover(new MoveWidgetHelper(this));
    mover->setInControl(true);
    mover->setLeftButton(true);
    mover->setWidget(inset, container);
    return mover;
}

QSize FrmPreview::insetSize() const
{
    const QSize area = ui->QUIWidgetMain->size();
    // An area of 1000 x 500 gives an inset of 333 x 167.
    return QSize(qRound(area.width() / 3.0), qRound(area.height() / 3.0));
}

void FrmPreview::start(const QSharedPointer<KNetDevice> &device, KTransportProtocol protocol)
{
    if (device.isNull()) {
        LOG_WARNING("(frmpv) dev is null");
        return;
    }
    const int channels = device->getChannelCount();
    if (channels < 1) {
        LOG_ERROR("(frmpv) channels is %d", channels);
        return;
    }

    // A window that was never shown has not laid out its video area yet; the
    // pictures are sized from it below.
    layout()->activate();
    videoWidgets.resize(channels);
    mainIndex = 0;
    // Only a device with exactly two channels gets an inset role. The value -1 keeps
    // layoutPictures() and handleDoubleClick() from touching one.
    insetIndex = channels == 2 ? 1 : -1;
    for (int i = 0; i < channels; ++i) {
        videoWidgets[i].reset(new LiveVideoWidget(protocol, ui->QUIWidgetMain));
        videoWidgets[i]->installEventFilter(this);
    }

    // Channel 0's parameters serve as the base for every picture; in the loop only the sound
    // differs, on for channel 0 and muted for the rest.
    WidgetPara widgetPara = videoWidgets[0]->getWidgetPara();
    VideoPara videoPara = videoWidgets[0]->getVideoPara();
    const bool hardware = SetupConfig::hardwareAcceleration != 0;
    widgetPara.bgText = tr("VIDEO");
    widgetPara.textColor = QColor(QStringLiteral("#ff0000"));
    widgetPara.bgTextSize = kAppFontSize + 10;
    widgetPara.scaleMode = ScaleMode_Fill;
    widgetPara.bannerVisible = false;
    widgetPara.videoMode = hardware ? VideoMode_D3d9 : VideoMode_Painter;
    videoPara.hardware = hardware ? QStringLiteral("dxva2") : QStringLiteral("none");
    videoPara.readTimeout = SetupConfig::videoLostTimeout;
    videoPara.connectTimeout = kConnectTimeoutMs;
    // Read once, so that all channels open the same stream even if the setting changes during the
    // loop.
    const int stream = SetupConfig::startStream.load();

    for (int i = 0; i < channels; ++i) {
        LiveVideoWidget *widget = videoWidgets[i].data();
        if (i == 0) {
            widget->resize(ui->QUIWidgetMain->size());
            widgetPara.muted = false;
        } else {
            widget->resize(insetSize());
            widgetPara.muted = true;
            insetMovers.append(makeInsetMover(widget, videoWidgets[0].data()));
        }
        widget->setWidgetPara(widgetPara);
        widget->setVideoPara(videoPara);
        // init() takes the stream as a bit and playStart() takes it as a number: stream 0 becomes
        // 1, stream 1 becomes 2.
        if (!widget->init(device, i, 1 << stream)) {
            LOG_ERROR("(frmpv) video widget init fail");
            abortStart();
            return;
        }
        if (!widget->start()) {
            LOG_ERROR("(frmpv) video widget start fail");
            // Also frees channels that already run, such as channel 0 when channel 1 fails. It
            // drops the widget this loop points to, so the function must return right after it.
            abortStart();
            return;
        }
        widget->playStart(stream);
        widget->show();
    }

    ptzWidget->setSerialNumber(device->serialNumber());
    if (isVisible())
        show();
    else
        QUIHelper::showForm(this);
    // Set last, so isRunning() stays false while a first start is in progress or after it failed.
    started = true;
}

void FrmPreview::releaseVideoWidgets()
{
    for (const auto &widget : videoWidgets) {
        widget->playStop(true);
        widget->stop(true);
    }
    mainIndex = -1;
    insetIndex = -1;
    // The movers refer to the pictures and are dropped before them. With no pictures the whole
    // function does nothing harmful, so it can follow stop().
    insetMovers.clear();
    videoWidgets.clear();
}

void FrmPreview::abortStart()
{
    releaseVideoWidgets();
}

void FrmPreview::stop()
{
    for (const auto &widget : videoWidgets) {
        widget->playStop(true);
        widget->stop(true);
    }
    // Unlike releaseVideoWidgets(), this also puts away the panel and clears the started flag. A
    // second call finds an empty list and changes nothing more.
    ptzWidget->hide();
    mainIndex = -1;
    insetIndex = -1;
    insetMovers.clear();
    videoWidgets.clear();
    started = false;
}

void FrmPreview::setTitle(const QString &title)
{
    ui->QUILabTitle->setText(title);
}

bool FrmPreview::isOpenStreamTimeout() const
{
    // Channel 0 speaks for the whole window, here and in the queries below. Entry 0 stays channel
    // 0 even after a swap, and without pictures the answer is false.
    return !videoWidgets.isEmpty() && videoWidgets[0]->isOpenStreamTimeout();
}

bool FrmPreview::isReadStreamTimeout() const
{
    return !videoWidgets.isEmpty() && videoWidgets[0]->isReadStreamTimeout();
}

bool FrmPreview::isStreamExceedMax() const
{
    return !videoWidgets.isEmpty() && videoWidgets[0]->isStreamExceedMax();
}

bool FrmPreview::isRunning() const
{
    return !videoWidgets.isEmpty() && started && videoWidgets[0]->getIsRunning();
}

void FrmPreview::enterFullScreen()
{
    cursorAutoHide = true;
    // The video area is watched by eventFilter(), so giving it the focus keeps Space and Escape
    // working once the title bar is hidden.
    ui->QUIWidgetMain->setFocus(Qt::OtherFocusReason);
    ui->QUIWidgetTitle->hide();
    // The qualifier is needed: this class's own showFullScreen() calls enterFullScreen(), and the
    // two would call each other without end.
    QWidget::showFullScreen();
}

void FrmPreview::showFullScreen()
{
    enterFullScreen();
}

void FrmPreview::showNormal()
{
    cursorAutoHide = false;
    ui->QUIWidgetMain->setFocus(Qt::OtherFocusReason);
    ui->QUIWidgetTitle->show();
    // Qualified for the same reason; a plain call would recurse into this function.
    QWidget::showNormal();
}

void FrmPreview::on_btnMenuMin_clicked() {}

void FrmPreview::on_btnMenuMax_clicked() {}

void FrmPreview::on_btnMenuClose_clicked()
{
    close();
}

void FrmPreview::layoutPictures()
{
    // Resize and show events also arrive before start() and after stop(), when there are no
    // pictures, hence the range checks.
    if (mainIndex >= 0 && mainIndex < videoWidgets.size())
        videoWidgets[mainIndex]->resize(ui->QUIWidgetMain->size());
    if (insetIndex >= 0 && insetIndex < videoWidgets.size()) {
        // An inset that was dragged elsewhere returns to the top left corner at every resize or
        // show.
        videoWidgets[insetIndex]->move(0, 0);
        videoWidgets[insetIndex]->resize(insetSize());
    }
}

void FrmPreview::swapPictures()
{
    // Both indices must be valid here; handleDoubleClick() checks them before calling.
    QWidget *oldMain = videoWidgets[mainIndex].data();
    QWidget *oldInset = videoWidgets[insetIndex].data();
    const QRect mainGeometry = oldMain->geometry();
    const QRect insetGeometry = oldInset->geometry();
    // The old mover drags the picture that is about to become the main one, so it goes before the
    // roles change.
    insetMovers.clear();
    // Only the roles change, from 0 and 1 to 1 and 0. The list keeps its channel order.
    qSwap(mainIndex, insetIndex);
    QWidget *newMain = videoWidgets[mainIndex].data();
    QWidget *newInset = videoWidgets[insetIndex].data();
    // The former main picture lies underneath and would vanish behind the new full-size one.
    newInset->raise();
    newMain->setGeometry(mainGeometry);
    newInset->setGeometry(insetGeometry);
    insetMovers.append(makeInsetMover(newInset, newMain));
}

bool FrmPreview::handleDoubleClick(QObject *watched)
{
    // True means the double click was used and goes no further; false lets eventFilter() pass it
    // on, for example one on the title bar.
    if (videoWidgets.isEmpty())
        return false;
    const bool onMain = mainIndex >= 0 && mainIndex < videoWidgets.size() && watched == videoWidgets[mainIndex].data();
    if (onMain) {
        if (isFullScreen())
            showNormal();
        else
            enterFullScreen();
        return true;
    }
    const bool onInset = mainIndex >= 0 && insetIndex >= 0 && insetIndex < videoWidgets.size() &&
                         watched == videoWidgets[insetIndex].data();
    if (onInset) {
        swapPictures();
        return true;
    }
    return false;
}

bool FrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space) {
            emit sig_spaceKeyPressed();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // The first Escape only leaves full screen; in a normal window it closes the preview.
            if (isFullScreen())
                showNormal();
            else
                close();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (handleDoubleClick(watched))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmPreview::enterEvent(QEvent *) {}

void FrmPreview::leaveEvent(QEvent *) {}

void FrmPreview::resizeEvent(QResizeEvent *event)
{
    layoutPictures();
    QWidget::resizeEvent(event);
}

void FrmPreview::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    layoutPictures();
    QWidget::showEvent(event);
}

void FrmPreview::closeEvent(QCloseEvent *event)
{
    // The streams are ended before the signal, so a receiver already finds isRunning() false.
    stop();
    cursorAutoHide = false;
    emit sig_previewClosed();
    QWidget::closeEvent(event);
}
