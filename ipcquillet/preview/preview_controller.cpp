/*
 * Links the device table's preview requests to one window. A request arrives as a serial number
 * that is looked up in the registry again on each use, so no device pointer is kept between calls.
 * A request or Space starts the check timer; closing the window or a stop request ends it. While
 * it runs, each tick either refreshes the title of a healthy stream or stops the stream and goes
 * through nextOrRestart.
 */
#include "preview_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <cstring>

#include "device_registry.h"
#include "device_table_view.h"
#include "frm_preview.h"
#include "standard_table_model.h"

namespace
{

// strnlen stops at the array's end, so a field that fills its array without a terminator is still
// read within bounds: a char[4] holding "abcd" gives four characters, one holding "ab" and a zero
// gives two.
template <std::size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, int(strnlen(field, N)));
}

} // namespace

PreviewController::PreviewController(DeviceTableView *table_) : QObject(table_), table(table_)
{
    previewWindow = new FrmPreview;
    previewWindow->resize(864, 514);
    previewCheckTimer = new QTimer(this);
    previewCheckTimer->setInterval(kCheckIntervalMs);
    connect(previewCheckTimer, &QTimer::timeout, this, &PreviewController::onCheckPreview);

    // Direct connections run the slot inside the emit, so the window has already acted when the
    // table's code continues.
    connect(table, &DeviceTableView::sig_previewRequested, this, &PreviewController::onPreviewRequested,
            Qt::DirectConnection);
    connect(table, &DeviceTableView::sig_previewStopRequested, this, &PreviewController::onPreviewStopRequested,
            Qt::DirectConnection);
    connect(table, &DeviceTableView::sig_previewRaiseRequested, this, &PreviewController::onPreviewRaiseRequested,
            Qt::DirectConnection);
    // Asked by the table, which may outlive the controller (or the reverse).
    QPointer<FrmPreview> window(previewWindow);
    table->setPreviewRunningCheck([window] { return !window.isNull() && window->isRunning(); });
    connect(previewWindow, &FrmPreview::sig_spaceKeyPressed, this, &PreviewController::onPreviewNext,
            Qt::DirectConnection);
    connect(previewWindow, &FrmPreview::sig_previewClosed, this, &PreviewController::onPreviewClosed,
            Qt::DirectConnection);
}

PreviewController::~PreviewController()
{
    // The table's destructor already asked for the stop; the window has no
    // parent and goes with its controller.
    previewCheckTimer->stop();
    // Disconnecting comes first because closing the window can emit sig_previewClosed. When the
    // table deletes this controller as its child, the table's own part is already destroyed, and
    // onPreviewClosed must not be called on it.
    disconnect(previewWindow, nullptr, this, nullptr);
    previewWindow->stop();
    previewWindow->close();
    delete previewWindow;
}

bool PreviewController::isChecking() const
{
    return previewCheckTimer->isActive();
}

void PreviewController::startCheck()
{
    if (!previewCheckTimer->isActive())
        previewCheckTimer->start();
}

void PreviewController::updateTitle(const QString &sn)
{
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull())
        return;
    const KDevSrchUserData record = device->getUserData();
    previewWindow->setTitle(
        QStringLiteral("%1-%2-%3")
            .arg(fieldText(record.Address), fieldText(record.DeviceModel), fieldText(record.SoftwareVersion)));
}

void PreviewController::onPreviewRequested(const QString &sn, bool connected, bool fullScreen, bool activate)
{
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull())
        return;
    // Only a connected camera replaces the stream, and the old one is stopped before the new one
    // starts. Showing the window, the title and the timer follow in either case.
    if (connected) {
        previewWindow->stop();
        previewWindow->start(device, device->getStreamProtocol());
    }
    // A request without full screen leaves a window that is already full screen as it is, so
    // changing cameras does not drop the user out of it.
    if (fullScreen)
        previewWindow->showFullScreen();
    else if (!previewWindow->isFullScreen())
        previewWindow->showNormal();
    if (activate)
        previewWindow->activateWindow();
    updateTitle(sn);
    startCheck();
}

void PreviewController::onPreviewStopRequested()
{
    previewWindow->stop();
    previewWindow->close();
    previewCheckTimer->stop();
}

void PreviewController::onPreviewRaiseRequested()
{
    if (!previewWindow->isVisible())
        return;
    // Clears only the minimized bit, so a window that was maximized or full screen before comes
    // back in that state.
    if (previewWindow->isMinimized())
        previewWindow->setWindowState(previewWindow->windowState() & ~Qt::WindowMinimized);
    previewWindow->raise();
    previewWindow->activateWindow();
}

void PreviewController::onPreviewClosed()
{
    // A tick after the close would find the stream not running and start the same camera again, so
    // the timer has to stop here.
    previewCheckTimer->stop();
    table->onPreviewClosed();
}

void PreviewController::onPreviewNext()
{
    table->onPreviewNext();
    startCheck();
}

// Queued cameras come before a restart. With an empty queue and a disconnected camera nothing is
// started, but the timer keeps running, so a later tick asks for the camera again once it is
// connected.
void PreviewController::nextOrRestart(bool connected)
{
    previewWindow->stop();
    if (!table->pendingPreviewQueue().isEmpty())
        table->onPreviewNext();
    else if (connected)
        table->preview(table->currentPreviewSerialNumber(), false, false);
}

void PreviewController::onCheckPreview()
{
    const DevicePtr device = DeviceRegistry::find(table->currentPreviewSerialNumber());
    if (device.isNull()) {
        previewWindow->stop();
        if (!table->pendingPreviewQueue().isEmpty())
            table->onPreviewNext();
        return;
    }
    const bool connected = DeviceRegistry::deviceStatus(device) == ChannelConnected;
    // A refusal needs both signs: the stream failed to open in time and the viewer limit was
    // reported.
    const bool refused = previewWindow->isOpenStreamTimeout() && previewWindow->isStreamExceedMax();
    const bool lost = previewWindow->isReadStreamTimeout();
    // Only a running stream that is neither refused nor lost returns early. Lost video is tested
    // before a refusal, so VideoLost is shown when both hold. A stream that is merely not running
    // gets no status text, and a disconnected camera keeps its normal status; both still go on to
    // nextOrRestart.
    if (connected) {
        const bool running = previewWindow->isRunning();
        if (running && !refused) {
            if (!lost) {
                updateTitle(table->currentPreviewSerialNumber());
                return;
            }
            table->tableModel()->setStatusOverride(device, QCoreApplication::translate("DeviceTableView", "VideoLost"),
                                                   kStatusOverrideRefreshes);
        } else if (lost) {
            table->tableModel()->setStatusOverride(device, QCoreApplication::translate("DeviceTableView", "VideoLost"),
                                                   kStatusOverrideRefreshes);
        } else if (refused) {
            table->tableModel()->setStatusOverride(
                device, QCoreApplication::translate("DeviceTableView", "ExceedViewerLimit"), kStatusOverrideRefreshes);
        }
    }
    nextOrRestart(connected);
}
