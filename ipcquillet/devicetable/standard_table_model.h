#ifndef IPCQUILLET_STANDARD_TABLE_MODEL_H
#define IPCQUILLET_STANDARD_TABLE_MODEL_H
// The rows of the device table: one row per registered camera, twelve
// columns, the serial number (column 9) as the row's key. It does not decide
// which cameras exist: the device table view compares it with the device
// registry once a second and appends, updates and removes rows. Cell texts
// are computed from the camera's search record and display status; the model
// also remembers, per serial number, a temporary status text and the last
// command message shown in the Status column.
//
// Rows are found through an index from serial number to row, so that a
// command result of one camera among thousands costs no scan of the table.
// The index also keeps what each row's texts were last made from, so that
// the refresh of a camera whose record and status did not change writes
// nothing. New rows of one refresh arrive in one insertion, so the proxies
// place them in one pass.
//
// GUI thread only.

#include <QHash>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>
#include <functional>

#include "knet_device.h"

enum DeviceTableColumn : int {
    ColumnCheck = 0,
    ColumnIpAddress = 1,
    ColumnStatus = 2,
    ColumnModel = 3,
    ColumnSoftwareVersion = 4,
    ColumnLampBoard = 5,
    ColumnFullNetcom = 6,
    ColumnIpAdaptive = 7,
    ColumnMac = 8,
    ColumnSerialNumber = 9,
    ColumnCloudId = 10,
    ColumnPid = 11,
    DeviceTableColumnCount = 12
};

// The parts of a camera's search record and status that the row's texts
// are made from (and the setting that chooses the Model text). Plain bytes,
// compared as such.
struct RowTextInputs {
    qint32 lampType = 0;
    qint32 dayNightSwitch = 0;
    qint32 fullNetcom = 0;
    qint32 ipAdaptive = 0;
    qint32 showFullModel = 0;
    char address[16] = {};
    char model[32] = {};
    char model2[32] = {};
    char softwareVersion[24] = {};
    char mac[20] = {};
    char serialNo[32] = {};
    char cloudId[36] = {};
    char pid[32] = {};

    static RowTextInputs of(const KDevSrchUserData &record);
    bool operator==(const RowTextInputs &other) const;
};

// A text that replaces a camera's status text for a number of refreshes, as
// long as the camera stays in the status it had when the text was set.
struct StatusOverride {
    int remaining = 0;
    int status = 0;
    QString text;
};

class StandardTableModel : public QStandardItemModel
{
    Q_OBJECT

  public:
    using ColumnGetter = std::function<QString(const QSharedPointer<KNetDevice> &)>;

    explicit StandardTableModel(QObject *parent = nullptr);

    // Appends a row for the device (unchecked). Keeping serial numbers unique
    // is the caller's duty.
    void appendRow(const QSharedPointer<KNetDevice> &device);
    // Appends a row for each device, in order, as one insertion (null
    // devices are skipped).
    void appendRows(const QList<QSharedPointer<KNetDevice>> &devices);
    // Rewrites the texts of the device's row and counts its override down.
    // A row whose record fields and status are as at its last write, and
    // that has no override running, is left alone.
    void updateRow(const QSharedPointer<KNetDevice> &device);
    // The same for the registry's entry `sn` (the refresh has the serial
    // number at hand).
    void updateRow(const QString &sn, const QSharedPointer<KNetDevice> &device);
    // Rewrites the texts of the row of a registered camera; no countdown.
    void updateRowPrivate(const QString &sn);
    // Removes the camera's row, its override and its message.
    void removeDevice(const QString &sn);
    // Removes the given row and the serial number's override and message.
    void removeRowAt(const QString &sn, int row);
    // The camera's last command message, shown after its status text.
    void setRowMessage(const QString &sn, const QString &text);
    // Shows `text` in place of the status text for `refreshes` refreshes.
    void setStatusOverride(const QSharedPointer<KNetDevice> &device, const QString &text, int refreshes);
    // Rows and header go; overrides and messages stay.
    void clear();

    // The row of a serial number, or -1.
    int rowOf(const QString &sn) const;

    QString columnText(const QSharedPointer<KNetDevice> &device, int column) const;
    static QString statusText(qint16 status);
    static QString ipAdaptiveText(int value);
    static QString lampBoardText(int lampType, int dayNightSwitch);

    // Column getters (columns 1..11).
    QString ipAddressColumn(const QSharedPointer<KNetDevice> &device) const;
    QString statusColumn(const QSharedPointer<KNetDevice> &device) const;
    QString modelColumn(const QSharedPointer<KNetDevice> &device) const;
    QString softwareVersionColumn(const QSharedPointer<KNetDevice> &device) const;
    QString lampBoardColumn(const QSharedPointer<KNetDevice> &device) const;
    QString fullNetcomColumn(const QSharedPointer<KNetDevice> &device) const;
    QString ipAdaptiveColumn(const QSharedPointer<KNetDevice> &device) const;
    QString macColumn(const QSharedPointer<KNetDevice> &device) const;
    QString serialNumberColumn(const QSharedPointer<KNetDevice> &device) const;
    QString cloudIdColumn(const QSharedPointer<KNetDevice> &device) const;
    QString pidColumn(const QSharedPointer<KNetDevice> &device) const;

  signals:
    void sig_rowCountChanged(int rows);

  private:
    // The row of a serial number as the index holds it: the row's column-9
    // item (its row() is the row) and what the texts were last made from.
    struct IndexedRow {
        QStandardItem *key = nullptr;
        bool written = false;
        RowTextInputs inputs;
        qint16 status = 0;
    };

    void initHeader();
    QList<QStandardItem *> makeRowItems(const QSharedPointer<KNetDevice> &device, IndexedRow &indexed) const;
    void writeRowTexts(const QString &sn, const QSharedPointer<KNetDevice> &device);
    void writeCell(QStandardItem *cell, int column, const QString &text);
    QString statusCellText(qint16 status, const QString &sn) const;
    void forgetRow(int row);

    QHash<int, ColumnGetter> columnGetters;
    QHash<QString, StatusOverride> statusOverrides;
    QHash<QString, QString> rowMessages;
    QHash<QString, IndexedRow> rowIndex_;
};

#endif
