/*
 * Shows the registered devices as table rows and runs the preview through them one by one. A
 * one-second timer matches the rows of model_ against DeviceRegistry, removing, updating and
 * appending. Two proxies sit on that model: viewProxy is filtered and feeds the screen,
 * allRowsProxy gets no filter text, so checked rows hidden by the filter can still be listed.
 * Changes of checks or rows lead to updateHeaderCheckBox(), which looks at the visible rows, and
 * emitCheckedRowCount(), which looks at all of them. Double clicks and the image test fill
 * previewQueue, which onPreviewNext() then empties from the front.
 */
#include "device_table_view.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <cstring>

#include "Logger.h"
#include "app_values.h"
#include "check_box_header_view.h"
#include "command_args.h"
#include "device_registry.h"
#include "ipc_event.h"
#include "proxy_model.h"
#include "qr_code_image.h"
#include "quihelper.h"
#include "setup_config.h"
#include "standard_table_model.h"
#include "table_view_item_delegate.h"

LOG_CATEGORY("main")

namespace
{

constexpr int kRefreshIntervalMs = 1000;
constexpr int kVideoQualityHighDelayMs = 500;
constexpr int kLoudspeakerTestDelayMs = 5000;
// Columns 0..9 fit the table at the main window's default size (1363 x 810,
// with the vertical scroll bar), so the serial numbers are on screen without
// scrolling; each still holds its heading and its usual texts in English and
// Chinese.
const int kColumnWidths[DeviceTableColumnCount] = {30, 100, 170, 100, 120, 200, 80, 90, 112, 120, 170, 110};
// The side of the style sheet's check boxes.
constexpr int kCheckBoxSide = 14;

} // namespace

DeviceTableView::DeviceTableView(QWidget *parent) : QTableView(parent)
{
    viewProxy = new ProxyModel(this);
    allRowsProxy = new ProxyModel(this);
    model_ = new StandardTableModel(this);
    header = new CheckBoxHeaderView(Qt::Horizontal, this);
    updateTimer = new QTimer(this);

    viewProxy->setSourceModel(model_);
    setModel(viewProxy);
    // The hover row follows the mouse without a button pressed.
    setMouseTracking(true);
    allRowsProxy->setSourceModel(model_);

    // Comes after setModel(), because a header can size only the sections its model has, and
    // before initSignalSlots(), so the first sort indicator does not yet trigger
    // onSortIndicatorChanged().
    initTable();

    plainDelegate = new TableViewItemDelegate(this);
    plainDelegate->setIconColumn(ColumnSoftwareVersion);
    hoverDelegate = new TableViewItemDelegate(this);
    hoverDelegate->setBackgroundColor(tableDelegateColor);
    // The default for all rows; setRowDelegates() lays hoverDelegate over a single row.
    setItemDelegate(plainDelegate);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &DeviceTableView::showContextMenu, Qt::DirectConnection);

    initSignalSlots();
}

DeviceTableView::~DeviceTableView()
{
    updateTimer->stop();
    emit sig_previewStopRequested();
}

// Runs from the constructor and again from clear(), so it must bear being repeated.
void DeviceTableView::initTable()
{
    setHorizontalHeader(header);
    for (int column = 0; column < DeviceTableColumnCount; ++column)
        setColumnWidth(column, kColumnWidths[column]);
    setShowGrid(false);
    QUIHelper::initTableView(this, 30, false, false, true, true);
    header->setFixedHeight(35);
    // The header's box in the middle of the check column, right above the
    // rows' boxes.
    header->moveCheckBox(ColumnCheck, (kColumnWidths[ColumnCheck] - kCheckBoxSide) / 2, 10);
    // The offset (30 - 14) / 2 = 8 centres the box only while the column keeps its 30 pixels, so
    // the user may not resize it.
    header->setSectionResizeMode(ColumnCheck, QHeaderView::Fixed);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setVisible(true);
    setInputMethodHints(Qt::ImhHiddenText);
    // Sorting is left to onSortIndicatorChanged(), which sorts both proxies; Qt's own sorting
    // would reach only the one shown. Turning it off also hides the indicator, hence the call that
    // shows it again.
    setSortingEnabled(false);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(ColumnCheck, Qt::DescendingOrder);
}

void DeviceTableView::initSignalSlots()
{
    connect(header, &CheckBoxHeaderView::sig_checkBoxChanged, this, &DeviceTableView::onHeaderViewCheckBoxStateChanged,
            Qt::UniqueConnection);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &DeviceTableView::onSortIndicatorChanged,
            Qt::UniqueConnection);
    connect(this, &QAbstractItemView::clicked, this, &DeviceTableView::onClicked, Qt::UniqueConnection);
    connect(this, &QAbstractItemView::doubleClicked, this, &DeviceTableView::onDoubleClicked, Qt::UniqueConnection);
    connect(model_, &StandardTableModel::sig_rowCountChanged, this, &DeviceTableView::sig_rowCountChanged,
            Qt::UniqueConnection);
    connect(model_, &QAbstractItemModel::dataChanged, this, &DeviceTableView::onModelDataChanged, Qt::UniqueConnection);
    connect(this, &QAbstractItemView::entered, this, &DeviceTableView::onEntered, Qt::UniqueConnection);
    connect(updateTimer, &QTimer::timeout, this, &DeviceTableView::onUpdateTable, Qt::UniqueConnection);
    updateTimer->setInterval(kRefreshIntervalMs);
}

QStringList DeviceTableView::serialNumbersOf(const ProxyModel *proxy, int firstRow, bool checkedOnly) const
{
    QStringList list;
    const int rows = proxy->rowCount();
    // A negative firstRow starts at row 0, and one past the end gives an empty list. The result
    // follows the proxy's current order.
    for (int row = qMax(0, firstRow); row < rows; ++row) {
        if (checkedOnly && proxy->index(row, ColumnCheck).data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        list.append(proxy->index(row, ColumnSerialNumber).data(Qt::DisplayRole).toString());
    }
    return list;
}

QStringList DeviceTableView::checkedSerialNumbers() const
{
    return serialNumbersOf(allRowsProxy, 0, true);
}

QStringList DeviceTableView::checkedVisibleSerialNumbers() const
{
    return serialNumbersOf(viewProxy, 0, true);
}

// Counts in the model, not in a proxy, so the filter has no influence: with 10 rows checked and 3
// of them visible it reports 10.
void DeviceTableView::emitCheckedRowCount()
{
    int checked = 0;
    const int rows = model_->rowCount();
    for (int row = 0; row < rows; ++row) {
        // item() returns null for a cell that was never filled; such a row counts as unchecked.
        const QStandardItem *item = model_->item(row, ColumnCheck);
        if (item != nullptr && item->checkState() == Qt::Checked)
            ++checked;
    }
    emit sig_checkedRowCountChanged(checked);
}

void DeviceTableView::updateHeaderCheckBox()
{
    const int rows = viewProxy->rowCount();
    int checked = 0;
    for (int row = 0; row < rows; ++row) {
        if (viewProxy->index(row, ColumnCheck).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ++checked;
    }
    // 0 means none, 1 some, 2 all of the visible rows: 3 of 3 checked gives 2, 1 of 3 gives 1. An
    // empty table gives 0, which is why rows > 0 is tested before the comparison.
    int state = 0;
    if (rows > 0 && checked == rows)
        state = 2;
    else if (checked > 0)
        state = 1;
    header->updateCheckBoxState(state);
}

void DeviceTableView::setFilterText(const QString &text)
{
    viewProxy->setFilterText(text);
    // The filter changes which rows are visible, and so the header's box, but no check; the
    // counter needs no update.
    updateHeaderCheckBox();
}

void DeviceTableView::setRowMessage(const QString &sn, const QString &text)
{
    if (sn.isEmpty())
        return;
    model_->setRowMessage(sn, text);
}

// Removes only the row. A device that is still in the registry gets a new one at the next refresh.
void DeviceTableView::removeDevice(const QString &sn)
{
    model_->removeDevice(sn);
    updateHeaderCheckBox();
    emitCheckedRowCount();
}

void DeviceTableView::clear()
{
    model_->clear();
    // No row is left to be selected: the counter and the header say so.
    updateHeaderCheckBox();
    emitCheckedRowCount();
    // Column -1 means unsorted; through the header's signal both proxies drop their order before
    // initTable() sets the starting indicator again.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Closing the preview window ends the sequence.
    emit sig_previewStopRequested();
    // Called directly as well, so the queue and the current serial number are empty even if nobody
    // answers the signal.
    onPreviewClosed();
    hoverRow_ = -1;
    initTable();
}

void DeviceTableView::startUpdate()
{
    if (updateTimer->isActive())
        return;
    // Fills the table at once; the timer's first tick comes only after a full second.
    onUpdateTable();
    updateTimer->start();
}

void DeviceTableView::stopUpdate()
{
    if (updateTimer->isActive())
        updateTimer->stop();
}

void DeviceTableView::onSortIndicatorChanged(int column, Qt::SortOrder order)
{
    viewProxy->rememberSort(column, order);
    // Sorted like the view, so checkedSerialNumbers() lists devices in the order the user sees.
    // The qualified name calls the base class's sort directly, past any override in ProxyModel.
    allRowsProxy->QSortFilterProxyModel::sort(column, order);
    sortByColumn(column, order);
}

void DeviceTableView::onUpdateTable()
{
    // Read without copying: the registry hands out a shared copy, and the
    // rows are matched against it by lookup.
    const QHash<QString, DevicePtr> devices = DeviceRegistry::all();
    QStringList removed;
    QStringList added;

    // row moves on only when a row is kept, since a removal brings the next row to the same index.
    // A row without a serial number item is looked up as an empty text.
    int row = 0;
    int kept = 0;
    while (row < model_->rowCount()) {
        const QStandardItem *key = model_->item(row, ColumnSerialNumber);
        const QString sn = key != nullptr ? key->text() : QString();
        const auto it = devices.constFind(sn);
        if (it == devices.constEnd()) {
            // The next row moves up into this index.
            model_->removeRowAt(sn, row);
            removed.append(sn);
            continue;
        }
        model_->updateRow(sn, it.value());
        ++kept;
        ++row;
    }
    // Devices without a row (in the hash's order), appended together; none
    // when every device already had one.
    if (kept < devices.size()) {
        // Reached only when fewer rows were kept than there are devices: with 5 devices and 4 kept
        // rows the loop looks for the missing one. Null entries are passed over.
        QList<DevicePtr> newDevices;
        for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
            if (it.value().isNull() || model_->rowOf(it.key()) >= 0)
                continue;
            newDevices.append(it.value());
            added.append(it.value()->serialNumber());
        }
        model_->appendRows(newDevices);
    }

    // Most ticks only rewrite texts, so the counting over all rows is saved unless rows came or
    // went.
    if (!removed.isEmpty() || !added.isEmpty()) {
        updateHeaderCheckBox();
        emitCheckedRowCount();
    }
    for (const QString &sn : qAsConst(removed))
        previewQueue.removeAll(sn);
    // New devices wait behind those already queued, so a running sequence reaches them last.
    previewQueue.append(added);
}

void DeviceTableView::onClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The counters follow a click on the box through the model's change.
    if (index.column() == ColumnCheck)
        return;
    // The index belongs to viewProxy, so the serial number has to be read there too; the same row
    // number in model_ may be another device once the table is sorted or filtered.
    const QString sn = viewProxy->index(index.row(), ColumnSerialNumber).data(Qt::DisplayRole).toString();
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull()) {
        // A null image tells the receiver that there is no code to show, here because the device
        // has left the registry since the last refresh.
        emit sig_P2PQRCodeChanged(QImage());
        return;
    }
    const KDevSrchUserData record = device->getUserData();
    // strnlen stops at the field's size, because a completely filled char array need not end in a
    // zero byte.
    const QString cloudId = QString::fromLocal8Bit(record.CloudID, int(strnlen(record.CloudID, sizeof record.CloudID)));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(cloudId);

    const QString qrCode =
        QString::fromLocal8Bit(record.P2PQRCode, int(strnlen(record.P2PQRCode, sizeof record.P2PQRCode)));
    // Without a text of its own for the code, the cloud ID is drawn instead; if both are empty a
    // null image is sent.
    const QString qrText = qrCode.isEmpty() ? cloudId : qrCode;
    QImage image;
    if (!qrText.isEmpty() && createQRCodeImage(qrText, QColor(177, 177, 177), Qt::black, image))
        emit sig_P2PQRCodeChanged(image);
    else
        emit sig_P2PQRCodeChanged(QImage());
}

void DeviceTableView::onHeaderViewCheckBoxStateChanged(int state)
{
    const Qt::CheckState checkState = (state == 1 || state == 2) ? Qt::Checked : Qt::Unchecked;
    const int rows = viewProxy->rowCount();
    // Each setCheckState() makes the model signal a change. Without this flag, checking 1,000 rows
    // would recount 1,000 rows 1,000 times; instead both counts run once after the loop.
    settingAllChecks_ = true;
    for (int row = 0; row < rows; ++row) {
        // Runs over the visible rows only, so rows hidden by the filter keep their checks. The
        // proxy's index must be mapped before the model can find the item.
        const QModelIndex source = viewProxy->mapToSource(viewProxy->index(row, ColumnCheck));
        QStandardItem *item = model_->itemFromIndex(source);
        if (item != nullptr)
            item->setCheckState(checkState);
    }
    settingAllChecks_ = false;
    updateHeaderCheckBox();
    emitCheckedRowCount();
}

void DeviceTableView::onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QVector<int> &roles)
{
    // The refresh rewrites the texts of the other columns every second;
    // only a change of a check counts.
    if (settingAllChecks_ || topLeft.column() > ColumnCheck || bottomRight.column() < ColumnCheck)
        return;
    // An empty list of roles means that any role may have changed, so it counts as a change of the
    // check.
    if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
        return;
    updateHeaderCheckBox();
    emitCheckedRowCount();
}

void DeviceTableView::setRowDelegates(int hoverRow)
{
    // Only the row that was highlighted and the new one change, so moving
    // the mouse over a large table costs nothing per row.
    if (hoverRow_ == hoverRow)
        return;
    // A null delegate hands the row back to plainDelegate.
    if (hoverRow_ >= 0)
        setItemDelegateForRow(hoverRow_, nullptr);
    hoverRow_ = hoverRow;
    if (hoverRow_ >= 0)
        setItemDelegateForRow(hoverRow_, hoverDelegate);
}

void DeviceTableView::onEntered(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    setRowDelegates(index.row());
}

void DeviceTableView::leaveEvent(QEvent *event)
{
    setRowDelegates(-1);
    QTableView::leaveEvent(event);
}

void DeviceTableView::mousePressEvent(QMouseEvent *event)
{
    // A press on the empty area drops the selection and the QR code with it, then still goes
    // through the normal handling.
    if (!indexAt(event->pos()).isValid()) {
        emit sig_P2PQRCodeChanged(QImage());
        clearSelection();
    }
    QTableView::mousePressEvent(event);
}

void DeviceTableView::showContextMenu(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    if (index.row() == -1)
        return;
    QMenu menu(this);
    QAction *action = menu.addAction(tr("Open Device Browser"));
    // Taken before the menu opens: exec() runs an event loop in which the refresh may move or
    // remove rows, so the action keeps the serial number instead of the index.
    const QString sn = viewProxy->index(index.row(), ColumnSerialNumber).data(Qt::DisplayRole).toString();
    connect(action, &QAction::triggered, this, [this, sn]() { onOpenBrowser(sn); });
    menu.exec(QCursor::pos());
}

void DeviceTableView::onOpenBrowser(const QString &sn)
{
    if (sn.isEmpty()) {
        LOG_WARNING("(dvtbv) sn is null");
        return;
    }
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull())
        return;
    QDesktopServices::openUrl(QUrl(device->getHttpUrl()));
}

void DeviceTableView::sendLater(int delayMs, std::function<void(IPCEvent *hub, const QString &sn)> send)
{
    // The command names the camera shown when the timer fires: the user may
    // have moved on meanwhile.
    QPointer<DeviceTableView> self(this);
    // The timer is not tied to the table and fires even after it was destroyed; the guarded
    // pointer then turns the call into nothing.
    QTimer::singleShot(delayMs, [self, send]() {
        if (self.isNull())
            return;
        send(self->hub_ != nullptr ? self->hub_ : IPCEvent::Instance(), self->previewSerialNumber);
    });
}

void DeviceTableView::preview(const QString &sn, bool fullScreen, bool activate)
{
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull()) {
        LOG_WARNING("(dvtbv) preview %s not find", qUtf8Printable(sn));
        return;
    }
    // Set before the signal and the delayed commands, which read it later. An unknown serial
    // number returns above and leaves the former one in place.
    previewSerialNumber = sn;
    // The preview is requested in either case and the receiver learns the state; the test commands
    // are sent only to a connected camera.
    const bool connected = DeviceRegistry::deviceStatus(device) == ChannelConnected;
    if (connected && imageTestMode) {
        if (SetupConfig::videoQualityHigh != 0) {
            sendLater(kVideoQualityHighDelayMs, [](IPCEvent *hub, const QString &shown) {
                emitCommand(hub, CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH>(shown, videoQualityHighPara()));
            });
        }
        sendLater(kLoudspeakerTestDelayMs, [](IPCEvent *hub, const QString &shown) {
            emitCommand(hub, CommandArgs<CMD_TEST_LOUDSPEAKER>(shown));
        });
    }
    emit sig_previewRequested(sn, connected, fullScreen, activate);
}

void DeviceTableView::onDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The clicked row and all rows below it, in the order shown: a double click on row 2 of rows 0
    // to 4 starts row 2 and leaves 3 and 4 in the queue.
    const QStringList list = serialNumbersOf(viewProxy, index.row(), false);
    if (list.isEmpty()) {
        LOG_ERROR("(dvtbv) no sn ready to play");
        return;
    }
    // The camera already on screen is not started again.
    if (list.first() == previewSerialNumber && previewRunning_ && previewRunning_()) {
        emit sig_previewRaiseRequested();
        return;
    }
    imageTestMode = false;
    previewQueue = list;
    preview(previewQueue.first(), false, true);
    previewQueue.removeFirst();
}

void DeviceTableView::startImageTest()
{
    const QStringList list = serialNumbersOf(viewProxy, 0, false);
    if (list.isEmpty())
        return;
    // Stays on for the cameras onPreviewNext() shows later, so each connected one gets the test
    // commands; a double click that starts a preview turns it off.
    imageTestMode = true;
    previewQueue = list;
    preview(previewQueue.first(), true, true);
    previewQueue.removeFirst();
}

void DeviceTableView::onPreviewNext()
{
    if (previewQueue.isEmpty())
        return;
    preview(previewQueue.first(), false, false);
    // Removed even if preview() did not find the device, so a camera that is gone does not block
    // the sequence.
    previewQueue.removeFirst();
}

// With the queue empty, a later onPreviewNext() does nothing, and a double click on the same
// camera starts it anew instead of raising the window.
void DeviceTableView::onPreviewClosed()
{
    previewSerialNumber.clear();
    previewQueue.clear();
}
