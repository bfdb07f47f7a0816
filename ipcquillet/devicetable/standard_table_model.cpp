/*
 * Builds the table's rows from device records and rewrites them at each refresh, touching only
 * cells whose text differs. appendRows makes the cells and enters each row in rowIndex_ under its
 * serial number; the update, message and remove calls then find the row through that index. The
 * Status cell joins three sources: the connection status, a temporary entry in statusOverrides and
 * a text in rowMessages. Index entries hold plain pointers to serial number items, so code that
 * removes or renames a row must correct the index along with it.
 */
#include "standard_table_model.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstring>
#include <type_traits>

#include "Logger.h"
#include "address_sort_key.h"
#include "device_registry.h"
#include "setup_config.h"

LOG_CATEGORY("main")

namespace
{

// Record fields are NUL-terminated 8-bit texts; a missing terminator never
// makes the read run past the field.
template <std::size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, int(strnlen(field, N)));
}

// The position is the status value, so entries can't be reordered or dropped: 4 and 5 both read
// "AuthFail", and 12, 13 and 15 have no text. The macro only marks the strings for translation;
// tableText translates them at lookup.
const char *const kStatusKeys[] = {
    QT_TRANSLATE_NOOP("StandardTableModel", "Connecting"),
    QT_TRANSLATE_NOOP("StandardTableModel", "ConnectSucceed"),
    QT_TRANSLATE_NOOP("StandardTableModel", "NoChannelService"),
    QT_TRANSLATE_NOOP("StandardTableModel", "ExceedConnLimit"),
    QT_TRANSLATE_NOOP("StandardTableModel", "AuthFail"),
    QT_TRANSLATE_NOOP("StandardTableModel", "AuthFail"),
    QT_TRANSLATE_NOOP("StandardTableModel", "ConnectTimeout"),
    QT_TRANSLATE_NOOP("StandardTableModel", "DisconnectSucceed"),
    QT_TRANSLATE_NOOP("StandardTableModel", "MasterDisconnect"),
    QT_TRANSLATE_NOOP("StandardTableModel", "AbnormalDisconnect"),
    QT_TRANSLATE_NOOP("StandardTableModel", "NoMemory"),
    QT_TRANSLATE_NOOP("StandardTableModel", "DeviceUpgrading"),
    "",
    "",
    QT_TRANSLATE_NOOP("StandardTableModel", "DisconnectSucceed"),
    "",
    QT_TRANSLATE_NOOP("StandardTableModel", "Connecting"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Connecting"),
};
static_assert(sizeof(kStatusKeys) / sizeof(kStatusKeys[0]) == 18, "one text per display status 0..17");

// Indexed by the record's IPAdaptive value, which is not a number of hours: 3 reads "Enable 2
// hour" and 7 is the ten-minute setting.
const char *const kIpAdaptiveKeys[] = {
    QT_TRANSLATE_NOOP("StandardTableModel", "Disable"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Always Enable"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Enable 1 hour"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Enable 2 hour"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Enable 6 hour"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Enable 12 hour"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Enable 24 hour"),
    QT_TRANSLATE_NOOP("StandardTableModel", "Enable 10 minutes after startup"),
};

const char *const kLampModeKeys[] = {
    QT_TRANSLATE_NOOP("StandardTableModel", "InfraredMode"),
    QT_TRANSLATE_NOOP("StandardTableModel", "ColorLightMode"),
    QT_TRANSLATE_NOOP("StandardTableModel", "SmartMode(IR+W)"),
    QT_TRANSLATE_NOOP("StandardTableModel", "LightingMode"),
    QT_TRANSLATE_NOOP("StandardTableModel", "AlarmMode"),
    QT_TRANSLATE_NOOP("StandardTableModel", "SmartMode(W+W)"),
};

const char *const kDayNightKeys[] = {
    QT_TRANSLATE_NOOP("StandardTableModel", "Photoresistor"),
    QT_TRANSLATE_NOOP("StandardTableModel", "SceneBrightness"),
};

// A negative index, one past the end or an empty entry gives an empty string; index 2 into the two
// day/night keys is such a case.
template <std::size_t N> QString tableText(const char *const (&keys)[N], int index)
{
    if (index < 0 || index >= int(N) || keys[index][0] == '\0')
        return QString();
    // The context must be the one used in the key tables, otherwise no translation is found and
    // the raw key is shown.
    return QCoreApplication::translate("StandardTableModel", keys[index]);
}

// The texts of columns 1..11 from one copy of the record (the refresh of a
// large table would otherwise copy every record eleven times).
QString recordColumnText(const KDevSrchUserData &record, int column)
{
    // A record field newly read here must also be added to RowTextInputs::of, or writeRowTexts
    // will take a changed row for an unchanged one. ColumnStatus ends in the default branch
    // because its text comes from statusCellText.
    switch (column) {
    case ColumnIpAddress:
        return fieldText(record.Address);
    case ColumnModel:
        if (SetupConfig::showFullModel != 0)
            return QStringLiteral("%1-%2").arg(fieldText(record.DeviceModel2), fieldText(record.DeviceModel));
        return fieldText(record.DeviceModel);
    case ColumnSoftwareVersion:
        return fieldText(record.SoftwareVersion);
    case ColumnLampBoard:
        return StandardTableModel::lampBoardText(record.LampType, record.DayNightSwitch);
    case ColumnFullNetcom:
        // These two words are looked up in the QObject context, unlike the other cell texts of
        // this model.
        return record.QWTEnable != 0 ? QCoreApplication::translate("QObject", "Enable")
                                     : QCoreApplication::translate("QObject", "Disable");
    case ColumnIpAdaptive:
        return StandardTableModel::ipAdaptiveText(record.IPAdaptive);
    case ColumnMac:
        return fieldText(record.MAC);
    case ColumnSerialNumber:
        return fieldText(record.SerialNo);
    case ColumnCloudId:
        return fieldText(record.CloudID);
    case ColumnPid:
        return fieldText(record.P2PPID);
    default:
        return QString();
    }
}

// Padding bytes have no defined value, so with padding two equal sets of inputs could compare as
// different in the memcmp of operator==.
static_assert(std::has_unique_object_representations<RowTextInputs>::value,
              "row text inputs are compared as bytes: no padding");

// Copies a text field of the record whole; the two arrays must match.
template <std::size_t To, std::size_t From> void copyField(char (&to)[To], const char (&from)[From])
{
    static_assert(To == From, "a row text input holds the whole record field");
    std::memcpy(to, from, To);
}

} // namespace

RowTextInputs RowTextInputs::of(const KDevSrchUserData &record)
{
    // The fields recordColumnText reads.
    RowTextInputs inputs;
    inputs.lampType = record.LampType;
    inputs.dayNightSwitch = record.DayNightSwitch;
    // Reduced to 0 or 1 because the cell tells only zero from non-zero; a change from 1 to 2 then
    // does not count as a change of the row.
    inputs.fullNetcom = record.QWTEnable != 0 ? 1 : 0;
    inputs.ipAdaptive = record.IPAdaptive;
    // Not part of the record, but it alters the Model text, so switching it makes the next refresh
    // rewrite the rows.
    inputs.showFullModel = SetupConfig::showFullModel != 0 ? 1 : 0;
    copyField(inputs.address, record.Address);
    copyField(inputs.model, record.DeviceModel);
    copyField(inputs.model2, record.DeviceModel2);
    copyField(inputs.softwareVersion, record.SoftwareVersion);
    copyField(inputs.mac, record.MAC);
    copyField(inputs.serialNo, record.SerialNo);
    copyField(inputs.cloudId, record.CloudID);
    copyField(inputs.pid, record.P2PPID);
    return inputs;
}

// Bytes behind a terminator count too, so records with equal texts may compare unequal. That costs
// only one pass over the row, in which writeCell still leaves equal cells alone.
bool RowTextInputs::operator==(const RowTextInputs &other) const
{
    return std::memcmp(this, &other, sizeof *this) == 0;
}

StandardTableModel::StandardTableModel(QObject *parent) : QStandardItemModel(parent)
{
    initHeader();
    using Getter = QString (StandardTableModel::*)(const QSharedPointer<KNetDevice> &) const;
    // Must stay in column order starting at ColumnIpAddress, since the loop takes entry column -
    // 1: column 1 gets ipAddressColumn and column 9 serialNumberColumn.
    const std::array<Getter, 11> getters = {
        &StandardTableModel::ipAddressColumn,    &StandardTableModel::statusColumn,
        &StandardTableModel::modelColumn,        &StandardTableModel::softwareVersionColumn,
        &StandardTableModel::lampBoardColumn,    &StandardTableModel::fullNetcomColumn,
        &StandardTableModel::ipAdaptiveColumn,   &StandardTableModel::macColumn,
        &StandardTableModel::serialNumberColumn, &StandardTableModel::cloudIdColumn,
        &StandardTableModel::pidColumn,
    };
    for (int column = ColumnIpAddress; column <= ColumnPid; ++column) {
        const Getter getter = getters[std::size_t(column - 1)];
        columnGetters.insert(
            column, [this, getter](const QSharedPointer<KNetDevice> &device) { return (this->*getter)(device); });
    }
}

// Needed after every clear as well as at construction, because QStandardItemModel::clear drops the
// columns and their labels. The first label is empty for the check box column.
void StandardTableModel::initHeader()
{
    setColumnCount(DeviceTableColumnCount);
    setHorizontalHeaderLabels({QString(), tr("IP Address"), tr("Status"), tr("Model"), tr("Software Version"),
                               tr("Lamp Board"), tr("Full Netcom"), tr("IP Adaptive"), tr("MAC"), tr("SN"),
                               tr("Cloud ID"), QStringLiteral("PID")});
}

// The row number is asked of the item at lookup time, so the index needs no renumbering when rows
// above are removed. An unknown serial number gives -1.
int StandardTableModel::rowOf(const QString &sn) const
{
    const auto it = rowIndex_.constFind(sn);
    return it != rowIndex_.constEnd() ? it->key->row() : -1;
}

// Also fills in the index entry, so that the first refresh can already skip an unchanged row. The
// device must not be null, and the returned items belong to the caller until a model takes them.
QList<QStandardItem *> StandardTableModel::makeRowItems(const QSharedPointer<KNetDevice> &device,
                                                        IndexedRow &indexed) const
{
    const KDevSrchUserData record = device->getUserData();
    indexed.status = qint16(DeviceRegistry::deviceStatus(device));
    indexed.inputs = RowTextInputs::of(record);
    indexed.written = true;
    const QString sn = fieldText(record.SerialNo);
    QList<QStandardItem *> items;
    items.reserve(DeviceTableColumnCount);
    // The refresh loops start at column 1 and so leave this item alone, which keeps the user's
    // tick across refreshes.
    auto *check = new QStandardItem;
    check->setCheckable(true);
    items.append(check);
    for (int column = ColumnIpAddress; column <= ColumnPid; ++column) {
        const QString text =
            column == ColumnStatus ? statusCellText(indexed.status, sn) : recordColumnText(record, column);
        auto *cell = new QStandardItem(text);
        if (column == ColumnIpAddress)
            cell->setData(addressSortKey(text), kAddressSortKeyRole);
        items.append(cell);
    }
    for (QStandardItem *item : qAsConst(items))
        item->setTextAlignment(Qt::AlignCenter);
    // Works because the list position equals the column. The pointer stays good only while the row
    // is in the model, hence forgetRow before each removeRow.
    indexed.key = items.at(ColumnSerialNumber);
    return items;
}

void StandardTableModel::appendRow(const QSharedPointer<KNetDevice> &device)
{
    appendRows({device});
}

// Null devices are logged and skipped, and a batch without a usable device emits nothing. rows and
// indexed grow together, one entry each per accepted device.
void StandardTableModel::appendRows(const QList<QSharedPointer<KNetDevice>> &devices)
{
    QVector<QList<QStandardItem *>> rows;
    QVector<IndexedRow> indexed;
    rows.reserve(devices.size());
    indexed.reserve(devices.size());
    for (const QSharedPointer<KNetDevice> &device : devices) {
        if (device.isNull()) {
            LOG_ERROR("(stdtbmd) dev is null");
            continue;
        }
        indexed.append(IndexedRow());
        rows.append(makeRowItems(device, indexed.last()));
    }
    // An empty batch has to stop here, since beginInsertRows needs a last row no smaller than the
    // first.
    if (rows.isEmpty())
        return;
    // One insertion for the whole batch: the proxies and the view place the
    // new rows in one pass instead of one per row (which grows with the
    // square of the rows at a first search of thousands of cameras). The
    // rows go in one by one with the model's signals held back, which are
    // then announced as one insertion at the end of the table.
    const int first = rowCount();
    // With 5 rows present and 3 new ones the announced range is 5 to 7; it must match exactly what
    // is appended below.
    beginInsertRows(QModelIndex(), first, first + rows.size() - 1);
    {
        // Lives in its own block so that signals are back on before endInsertRows, whose
        // rowsInserted the proxies and the view depend on.
        const QSignalBlocker quiet(this);
        for (const QList<QStandardItem *> &items : qAsConst(rows))
            QStandardItemModel::appendRow(items);
    }
    endInsertRows();
    // The first row of a serial number is its row, as a scan from the top
    // would find it.
    for (const IndexedRow &row : qAsConst(indexed)) {
        // A later row with the same serial number stays in the table without an entry, so updates
        // by serial number reach the first one.
        const QString sn = row.key->text();
        if (!rowIndex_.contains(sn))
            rowIndex_.insert(sn, row);
    }
    emit sig_rowCountChanged(rowCount());
}

void StandardTableModel::writeCell(QStandardItem *cell, int column, const QString &text)
{
    const QString current = cell->text();
    // Unchanged cells are left alone: no signal, so a refresh of a large
    // table touches only what changed.
    if (current == text)
        return;
    if (column == ColumnSerialNumber) {
        // The key moves with the text, so a later lookup finds the row the
        // way a scan of column 9 would.
        const auto it = rowIndex_.constFind(current);
        // Only the row that owns the entry may remove it; a duplicate row being renamed must not
        // cut off the first row.
        if (it != rowIndex_.constEnd() && it->key == cell)
            rowIndex_.remove(current);
        // If another row already owns the new serial number, it keeps the entry and this row has
        // none.
        if (!rowIndex_.contains(text)) {
            // Holds just the key for now; writeRowTexts fills in the inputs and status once the
            // whole row is written.
            IndexedRow indexed;
            indexed.key = cell;
            rowIndex_.insert(text, indexed);
        }
    }
    if (column == ColumnIpAddress) {
        // Text and key change together, in one change of the cell.
        QMap<int, QVariant> roles = itemData(cell->index());
        // Edit and display text are one value in a standard item, so an old text left under
        // EditRole could overwrite the new one. The other roles, such as the alignment, are
        // written back as they were.
        roles.remove(Qt::EditRole);
        roles.insert(Qt::DisplayRole, text);
        roles.insert(kAddressSortKeyRole, addressSortKey(text));
        setItemData(cell->index(), roles);
        return;
    }
    cell->setText(text);
}

// Finds the row by sn, which may differ from the serial number in the record; the row is then
// renamed on the way. Callers must rule out a null device, and an sn without a row is ignored.
void StandardTableModel::writeRowTexts(const QString &sn, const QSharedPointer<KNetDevice> &device)
{
    auto indexed = rowIndex_.find(sn);
    if (indexed == rowIndex_.end())
        return;
    // Kept apart from the iterator because writing the serial number cell can remove the entry the
    // iterator points to.
    QStandardItem *key = indexed->key;
    const int row = key->row();
    // One copy of the record serves every column of the row.
    const KDevSrchUserData record = device->getUserData();
    const qint16 status = qint16(DeviceRegistry::deviceStatus(device));
    const RowTextInputs inputs = RowTextInputs::of(record);
    // A row with an override always takes the long way: its text can appear or expire while record
    // and status stay the same, and the short way would leave the old text standing.
    if (indexed->written && indexed->inputs == inputs && !statusOverrides.contains(sn)) {
        // Only the status can have changed: nothing else to make.
        if (indexed->status != status) {
            writeCell(item(row, ColumnStatus), ColumnStatus, statusCellText(status, sn));
            indexed->status = status;
        }
        return;
    }
    for (int column = ColumnIpAddress; column <= ColumnPid; ++column) {
        QStandardItem *cell = item(row, column);
        if (cell != nullptr)
            writeCell(cell, column, column == ColumnStatus ? statusCellText(status, sn) : recordColumnText(record, column));
    }
    // A new serial number has moved the row's entry.
    indexed = rowIndex_.find(key->text());
    // Under the new serial number the entry may belong to another row, whose saved inputs must not
    // be replaced with this row's.
    if (indexed != rowIndex_.end() && indexed->key == key) {
        indexed->inputs = inputs;
        indexed->status = status;
        indexed->written = true;
    }
}

void StandardTableModel::updateRow(const QSharedPointer<KNetDevice> &device)
{
    if (device.isNull()) {
        LOG_ERROR("(stdtbmd) ptrDev is null");
        return;
    }
    // For callers whose row already carries the device's own serial number; the other overload
    // lets the row be named separately.
    updateRow(device->serialNumber(), device);
}

void StandardTableModel::updateRow(const QString &sn, const QSharedPointer<KNetDevice> &device)
{
    if (device.isNull()) {
        LOG_ERROR("(stdtbmd) ptrDev is null");
        return;
    }
    writeRowTexts(sn, device);
    auto it = statusOverrides.find(sn);
    // Counted after writing, and kept for one refresh at zero. With 2 refreshes the text is
    // written at remaining 2 and 1; the third, at 0, writes the normal status, and only then does
    // -1 erase the entry. Erasing at 0 would let the short way in writeRowTexts skip that last
    // rewrite.
    if (it != statusOverrides.end() && --it->remaining < 0)
        statusOverrides.erase(it);
}

// Writes the row from the registry's current device without counting down an override, so messages
// arriving between refreshes don't shorten it.
void StandardTableModel::updateRowPrivate(const QString &sn)
{
    const DevicePtr device = DeviceRegistry::find(sn);
    if (device.isNull()) {
        LOG_ERROR("(stdtbmd) dev is null");
        return;
    }
    writeRowTexts(sn, device);
}

// Call it before removeRow, which deletes the item the entry points to. The pointer check keeps
// the entry when it belongs to another row with the same serial number.
void StandardTableModel::forgetRow(int row)
{
    const QStandardItem *key = item(row, ColumnSerialNumber);
    if (key == nullptr)
        return;
    auto it = rowIndex_.find(key->text());
    if (it != rowIndex_.end() && it->key == key)
        rowIndex_.erase(it);
}

// For an unknown serial number the override and message stay, but the row count is still
// announced.
void StandardTableModel::removeDevice(const QString &sn)
{
    const int row = rowOf(sn);
    if (row >= 0) {
        forgetRow(row);
        removeRow(row);
        statusOverrides.remove(sn);
        rowMessages.remove(sn);
    }
    emit sig_rowCountChanged(rowCount());
}

// The row number picks the row to remove, and sn the override and message to drop; these go even
// when the row is out of range.
void StandardTableModel::removeRowAt(const QString &sn, int row)
{
    if (row >= 0 && row < rowCount()) {
        forgetRow(row);
        removeRow(row);
    }
    statusOverrides.remove(sn);
    rowMessages.remove(sn);
    emit sig_rowCountChanged(rowCount());
}

// The message is stored even if the camera has no row yet, and appears when makeRowItems builds
// one.
void StandardTableModel::setRowMessage(const QString &sn, const QString &text)
{
    rowMessages.insert(sn, text);
    // The status text changes with the message alone.
    const auto it = rowIndex_.find(sn);
    // Messages are not among the saved inputs, so without this writeRowTexts would see nothing new
    // and return early. If the registry lacks the camera now, the next updateRow of that row still
    // writes the message.
    if (it != rowIndex_.end())
        it->written = false;
    updateRowPrivate(sn);
}

// Stores the text without touching the cell; the next write of the row shows it. A second call for
// the same camera replaces the text and restarts the count.
void StandardTableModel::setStatusOverride(const QSharedPointer<KNetDevice> &device, const QString &text, int refreshes)
{
    if (device.isNull())
        return;
    StatusOverride entry;
    entry.remaining = refreshes;
    // The text holds only while the camera keeps this status: set at 1, it gives way to the normal
    // text at the first write after a change to 9, though the count runs on.
    entry.status = qint16(DeviceRegistry::deviceStatus(device));
    entry.text = text;
    statusOverrides.insert(device->serialNumber(), entry);
}

void StandardTableModel::clear()
{
    // Emptied first because the base class call deletes the items the entries point to. Overrides
    // and messages are kept, so a camera added again shows them.
    rowIndex_.clear();
    QStandardItemModel::clear();
    initHeader();
    emit sig_rowCountChanged(0);
}

// Makes the text afresh from the device instead of reading the cell. A column without a getter,
// such as the check box column, gives an empty string.
QString StandardTableModel::columnText(const QSharedPointer<KNetDevice> &device, int column) const
{
    const auto it = columnGetters.constFind(column);
    if (it == columnGetters.constEnd())
        return QString();
    return it.value()(device);
}

QString StandardTableModel::statusText(qint16 status)
{
    return tableText(kStatusKeys, status);
}

QString StandardTableModel::ipAdaptiveText(int value)
{
    return tableText(kIpAdaptiveKeys, value);
}

// Both halves are needed: types 2 and 1 give "SmartMode(IR+W)-SceneBrightness" before translation,
// while lamp type 6 has no text and empties the whole cell.
QString StandardTableModel::lampBoardText(int lampType, int dayNightSwitch)
{
    const QString mode = tableText(kLampModeKeys, lampType);
    const QString detection = tableText(kDayNightKeys, dayNightSwitch);
    if (mode.isEmpty() || detection.isEmpty())
        return QString();
    return QStringLiteral("%1-%2").arg(mode, detection);
}

QString StandardTableModel::statusColumn(const QSharedPointer<KNetDevice> &device) const
{
    return statusCellText(qint16(DeviceRegistry::deviceStatus(device)),
                          device.isNull() ? QString() : device->serialNumber());
}

// An active override replaces the status text, whereas a message is added behind it: status 1 with
// the message "Done" reads "ConnectSucceed | Done" before translation.
QString StandardTableModel::statusCellText(qint16 status, const QString &sn) const
{
    QStringList parts;
    const auto override = statusOverrides.constFind(sn);
    if (override != statusOverrides.constEnd() && override->remaining > 0 && override->status == status)
        parts.append(override->text);
    if (parts.isEmpty())
        parts.append(statusText(status));
    const auto message = rowMessages.constFind(sn);
    if (message != rowMessages.constEnd())
        parts.append(message.value());
    return parts.join(QStringLiteral(" | "));
}

// Each getter made here fetches the record for a single text, so the row loops call
// recordColumnText on one shared copy instead. The Status getter is written out above because its
// text does not come from the record.
#define RECORD_COLUMN(name, column)                                                                                    \
    QString StandardTableModel::name(const QSharedPointer<KNetDevice> &device) const                                   \
    {                                                                                                                  \
        if (device.isNull())                                                                                           \
            return QString();                                                                                          \
        return recordColumnText(device->getUserData(), column);                                                        \
    }

RECORD_COLUMN(ipAddressColumn, ColumnIpAddress)
RECORD_COLUMN(modelColumn, ColumnModel)
RECORD_COLUMN(softwareVersionColumn, ColumnSoftwareVersion)
RECORD_COLUMN(lampBoardColumn, ColumnLampBoard)
RECORD_COLUMN(fullNetcomColumn, ColumnFullNetcom)
RECORD_COLUMN(ipAdaptiveColumn, ColumnIpAdaptive)
RECORD_COLUMN(macColumn, ColumnMac)
RECORD_COLUMN(serialNumberColumn, ColumnSerialNumber)
RECORD_COLUMN(cloudIdColumn, ColumnCloudId)
RECORD_COLUMN(pidColumn, ColumnPid)

#undef RECORD_COLUMN
