// The device table's rows: cell texts from the search record and the
// display status, the status override and the row message, and the row
// bookkeeping by serial number.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <algorithm>

#include "device_registry.h"
#include "setup_config.h"
#include "standard_table_model.h"
#include "table_test_support.h"

namespace
{

// Tests the model without a view or a proxy, so row numbers are plain source rows in the order of
// appending.
class StandardTableModelTest : public TableTest
{
  protected:
    // A missing row gives a marker text instead of an empty one, so it cannot pass for a row with
    // an empty cell.
    QString cell(const QString &sn, int column) const
    {
        const int row = model.rowOf(sn);
        return row < 0 ? QStringLiteral("<no row>") : model.item(row, column)->text();
    }

    StandardTableModel model;
};

TEST_F(StandardTableModelTest, StatusTextOfEveryDisplayStatus)
{
    // Several values share a text: 4 and 5 are both AuthFail, 7 and 14 both DisconnectSucceed, and
    // 0, 16 and 17 all Connecting. Values without a text, the negative one included, give an empty
    // string and not an error.
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {0, "Connecting"},
        {1, "ConnectSucceed"},
        {2, "NoChannelService"},
        {3, "ExceedConnLimit"},
        {4, "AuthFail"},
        {5, "AuthFail"},
        {6, "ConnectTimeout"},
        {7, "DisconnectSucceed"},
        {8, "MasterDisconnect"},
        {9, "AbnormalDisconnect"},
        {10, "NoMemory"},
        {11, "DeviceUpgrading"},
        {12, ""},
        {13, ""},
        {14, "DisconnectSucceed"},
        {15, ""},
        {16, "Connecting"},
        {17, "Connecting"},
        {18, ""},
        {-1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(StandardTableModel::statusText(qint16(c.status)), QString::fromLatin1(c.text));
    }
    // A missing device has display status 17.
    EXPECT_EQ(model.statusColumn(QSharedPointer<KNetDevice>()), QStringLiteral("Connecting"));
}

TEST_F(StandardTableModelTest, RecordColumnTexts)
{
    // All cases edit this one record, so their changes add up. A case that depends on a field an
    // earlier one has changed must set it again.
    QSharedPointer<KNetDevice> device = addCamera({"SN1", "10.0.0.9"});
    // The lamp board text joins two parts with "-", and one unknown part empties the whole text,
    // as with lamp type 6 or switch -1. The full model differs: an empty second model still leaves
    // the dash, giving "-IPC-100". A value of -1 for QWTEnable reads as "Enable". The Cloud ID
    // filled to its last byte checks that reading ends at the size of the field and not at a
    // terminator.
    const struct {
        const char *name;
        std::function<void(KDevSrchUserData &)> edit;
        int fullModel;
        int column;
        const char *expected;
    } cases[] = {
        {"full netcom not reported", [](KDevSrchUserData &r) { r.QWTEnable = -1; }, 0, ColumnFullNetcom, "Enable"},
        {"full netcom off", [](KDevSrchUserData &r) { r.QWTEnable = 0; }, 0, ColumnFullNetcom, "Disable"},
        {"lamp board", [](KDevSrchUserData &r) { r.LampType = 3, r.DayNightSwitch = 1; }, 0, ColumnLampBoard,
         "LightingMode-SceneBrightness"},
        {"lamp board first", [](KDevSrchUserData &r) { r.LampType = 0, r.DayNightSwitch = 0; }, 0, ColumnLampBoard,
         "InfraredMode-Photoresistor"},
        {"lamp type 6", [](KDevSrchUserData &r) { r.LampType = 6, r.DayNightSwitch = 0; }, 0, ColumnLampBoard, ""},
        {"lamp type unknown", [](KDevSrchUserData &r) { r.LampType = -1, r.DayNightSwitch = 0; }, 0, ColumnLampBoard,
         ""},
        {"switch unknown", [](KDevSrchUserData &r) { r.LampType = 1, r.DayNightSwitch = -1; }, 0, ColumnLampBoard, ""},
        {"ip adaptive 7", [](KDevSrchUserData &r) { r.IPAdaptive = 7; }, 0, ColumnIpAdaptive,
         "Enable 10 minutes after startup"},
        {"ip adaptive 8", [](KDevSrchUserData &r) { r.IPAdaptive = 8; }, 0, ColumnIpAdaptive, ""},
        {"model", [](KDevSrchUserData &) {}, 0, ColumnModel, "IPC-100"},
        {"full model", [](KDevSrchUserData &r) { camwire::setFieldText(r.DeviceModel2, "HX"); }, 1, ColumnModel,
         "HX-IPC-100"},
        {"full model without model 2", [](KDevSrchUserData &r) { camwire::setFieldText(r.DeviceModel2, ""); }, 1,
         ColumnModel, "-IPC-100"},
        {"pid", [](KDevSrchUserData &r) { camwire::setFieldText(r.P2PPID, "PID7"); }, 0, ColumnPid, "PID7"},
        {"text without terminator", [](KDevSrchUserData &r) { std::memset(r.CloudID, 'C', sizeof r.CloudID); }, 0,
         ColumnCloudId, "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
        {"address", [](KDevSrchUserData &) {}, 0, ColumnIpAddress, "10.0.0.9"},
        {"column 0 has no getter", [](KDevSrchUserData &) {}, 0, ColumnCheck, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editRecord("SN1", c.edit);
        // Global, so it is set for every case; otherwise the full-model cases would affect those
        // after them.
        SetupConfig::showFullModel = c.fullModel;
        // The edit goes through the registry by serial number, the text is read through the
        // pointer held here; both reach the same device.
        EXPECT_EQ(model.columnText(device, c.column), QString::fromLatin1(c.expected));
    }
}

TEST_F(StandardTableModelTest, AppendedRowIsUncheckedAndCentred)
{
    QSharedPointer<KNetDevice> device = addCamera({"SN1", "10.0.0.1"});
    QSignalSpy rows(&model, &StandardTableModel::sig_rowCountChanged);
    model.appendRow(device);
    // A null device adds no row and sends no signal, so the row count and the signal count below
    // both stay at 1.
    model.appendRow(QSharedPointer<KNetDevice>());
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(model.item(0, ColumnCheck)->isCheckable());
    EXPECT_EQ(model.item(0, ColumnCheck)->checkState(), Qt::Unchecked);
    // Includes the check column, whose item has to be centred like the others.
    for (int column = 0; column < DeviceTableColumnCount; ++column)
        EXPECT_EQ(model.item(0, column)->textAlignment(), Qt::AlignCenter) << column;
    EXPECT_EQ(model.headerData(ColumnSerialNumber, Qt::Horizontal).toString(), QStringLiteral("SN"));
    EXPECT_EQ(model.headerData(ColumnPid, Qt::Horizontal).toString(), QStringLiteral("PID"));
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed"));
}

TEST_F(StandardTableModelTest, RowMessageFollowsTheStatusText)
{
    QSharedPointer<KNetDevice> device = addCamera({"SN1", "10.0.0.1"});
    model.appendRow(device);
    // The cell is rewritten at once; no updateRow() is needed for the message to show.
    model.setRowMessage("SN1", "SetIPSuccess");
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed | SetIPSuccess"));
    model.setRowMessage("SN1", "");
    // An empty message is not the same as no message: the separator stays after the status text.
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed | "));
    // A message for a camera that is not registered is kept, no row changes.
    model.setRowMessage("SN9", "Lost");
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(StandardTableModelTest, OverrideLivesForItsRefreshesWhileTheStatusHolds)
{
    // Two cameras, one with a row message and one without, show that an override replaces only the
    // status part of the text.
    QSharedPointer<KNetDevice> device = addCamera({"SN1", "10.0.0.1"});
    QSharedPointer<KNetDevice> other = addCamera({"SN2", "10.0.0.2"});
    model.appendRow(device);
    model.appendRow(other);
    model.setRowMessage("SN1", "Rebooted");
    // The last argument is the number of refreshes for which the override is shown.
    model.setStatusOverride(device, "VideoLost", 10);
    model.setStatusOverride(other, "ExceedViewerLimit", 10);
    // Not rewritten until the next refresh.
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed | Rebooted"));
    // Each round refreshes both rows once. The remaining refreshes are counted per camera: with
    // one common counter of 10 the override would already be gone after five rounds.
    for (int refresh = 1; refresh <= 10; ++refresh) {
        SCOPED_TRACE(refresh);
        model.updateRow(device);
        model.updateRow(other);
        EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("VideoLost | Rebooted"));
        EXPECT_EQ(cell("SN2", ColumnStatus), QStringLiteral("ExceedViewerLimit"));
    }
    // The eleventh refresh brings back the real status, while the message is kept.
    model.updateRow(device);
    model.updateRow(other);
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed | Rebooted"));
    EXPECT_EQ(cell("SN2", ColumnStatus), QStringLiteral("ConnectSucceed"));
}

TEST_F(StandardTableModelTest, OverrideEndsAtOnceWhenTheStatusChanges)
{
    QSharedPointer<KNetDevice> device = addCamera({"SN1", "10.0.0.1"});
    model.appendRow(device);
    model.setStatusOverride(device, "VideoLost", 10);
    // Uses one of the ten refreshes, so enough are left for the return at the end of the test.
    model.updateRow(device);
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("VideoLost"));
    // The override belongs to the status the camera had when it was set. With another status the
    // real text shows at the next refresh, however many refreshes are left.
    setStatus("SN1", ChannelDisconnected);
    model.updateRow(device);
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("DisconnectSucceed"));
    // Back in the status it had: the override still has refreshes left.
    setStatus("SN1", ChannelConnected);
    model.updateRow(device);
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("VideoLost"));
}

TEST_F(StandardTableModelTest, RemovalsForgetMessagesAndKeepTheIndexRight)
{
    QList<QSharedPointer<KNetDevice>> devices;
    for (int i = 0; i < 6; ++i) {
        devices.append(addCamera({QStringLiteral("SN%1").arg(i), QStringLiteral("10.0.0.%1").arg(i)}));
        model.appendRow(devices.last());
    }
    // Attached once the rows exist, so it checks the removals and the later clear and appends.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRowMessage("SN1", "A");
    model.setRowMessage("SN4", "B");
    QSignalSpy rows(&model, &StandardTableModel::sig_rowCountChanged);

    model.removeDevice("SN1");
    // The row is looked up at the moment of the call: with SN1 gone, SN4 has moved from row 4 to
    // row 3, and a number taken earlier would hit SN5.
    model.removeRowAt("SN4", model.rowOf("SN4"));
    model.removeDevice("SN-none");
    // Three signals for two removals: a call with an unknown serial number removes nothing but
    // still reports the row count.
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows.at(2).at(0).toInt(), 4);
    const QStringList expected = {"SN0", "SN2", "SN3", "SN5"};
    for (int row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(model.item(row, ColumnSerialNumber)->text(), expected.at(row));
        // The lookup by serial number has to follow each removal. SN2 moves from row 2 to 1 and
        // SN5 from 5 to 3; an old number would send later updates to another camera's row.
        EXPECT_EQ(model.rowOf(expected.at(row)), row);
    }
    EXPECT_EQ(model.rowOf("SN1"), -1);

    // Removed rows take their messages along; a clear keeps them.
    model.appendRow(devices.at(1));
    // Without " | A", as the message went with the removed row.
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed"));
    model.setRowMessage("SN1", "Kept");
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // The columns have to outlast clear(), or the next appended row would not fit the table.
    EXPECT_EQ(model.columnCount(), DeviceTableColumnCount);
    EXPECT_EQ(model.rowOf("SN1"), -1);
    model.appendRow(devices.at(1));
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed | Kept"));
}

TEST_F(StandardTableModelTest, UpdateRewritesOnlyChangedCells)
{
    QList<QSharedPointer<KNetDevice>> devices;
    for (int i = 0; i < 3; ++i) {
        devices.append(addCamera({QStringLiteral("SN%1").arg(i), QStringLiteral("10.0.0.%1").arg(i)}));
        model.appendRow(devices.last());
    }
    // Attached after the rows are appended, so only the updates are counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (const auto &device : devices)
        model.updateRow(device);
    // Cells whose text is the same are not written, so a regular refresh of an unchanged table
    // causes no repainting or filtering.
    EXPECT_EQ(changed.count(), 0);

    editRecord("SN1", [](KDevSrchUserData &r) { camwire::setFieldText(r.Address, "10.0.1.1"); });
    for (const auto &device : devices)
        model.updateRow(device);
    // One signal for one cell; the other cells of SN1's row are left alone too.
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex index = changed.at(0).at(0).toModelIndex();
    EXPECT_EQ(index.row(), 1);
    EXPECT_EQ(index.column(), int(ColumnIpAddress));
    EXPECT_EQ(cell("SN1", ColumnIpAddress), QStringLiteral("10.0.1.1"));
}

TEST_F(StandardTableModelTest, RefreshWritesWhatChangedAndNothingElse)
{
    const QStringList sns = {"SN0", "SN1", "SN2"};
    QList<QSharedPointer<KNetDevice>> devices;
    for (int i = 0; i < sns.size(); ++i) {
        devices.append(addCamera({sns.at(i), QStringLiteral("10.0.0.%1").arg(i)}));
        model.appendRow(devices.last());
    }
    // The cases run in order on the same three rows, each starting from the state the one before
    // has left. "columns" names what differs from that state, "statusText" what the cell reads
    // afterwards; so the address case still expects DisconnectSucceed. The override is set for a
    // single refresh: it appears, goes away in the next case without any change of its own, and
    // then nothing more is written. Moving or removing a case changes what the later ones expect.
    const struct {
        const char *name;
        std::function<void()> change;
        // In ascending order, because the columns found are sorted before they are compared.
        QList<int> columns; // of SN1's row
        const char *statusText;
        bool everyRow; // the columns change in the other rows too
    } cases[] = {
        {"nothing", [] {}, {}, "ConnectSucceed", false},
        {"a field no column shows",
         [this] {
             editRecord("SN1", [](KDevSrchUserData &r) {
                 // The record itself differs after this edit, yet no cell may be written, so what
                 // counts is the shown text and not the raw record.
                 r.seenTick += 1000;
                 r.DeviceRunTime += 1;
             });
         },
         {},
         "ConnectSucceed",
         false},
        {"status", [this] { setStatus("SN1", ChannelClosed); }, {ColumnStatus}, "DisconnectSucceed", false},
        {"address",
         [this] { editRecord("SN1", [](KDevSrchUserData &r) { camwire::setFieldText(r.Address, "10.0.1.1"); }); },
         {ColumnIpAddress},
         "DisconnectSucceed",
         false},
        {"address and status",
         [this] {
             editRecord("SN1", [](KDevSrchUserData &r) { camwire::setFieldText(r.Address, "10.0.1.2"); });
             setStatus("SN1", ChannelConnected);
         },
         {ColumnIpAddress, ColumnStatus},
         "ConnectSucceed",
         false},
        {"full model shown",
         [this] {
             editRecord("SN1", [](KDevSrchUserData &r) { camwire::setFieldText(r.DeviceModel2, "HX"); });
             // A global switch, so the model text changes in every row: SN1 becomes HX-IPC-100,
             // the others, without a second model, -IPC-100.
             SetupConfig::showFullModel = 1;
         },
         {ColumnModel},
         "ConnectSucceed",
         true},
        {"override",
         [this, &devices] { model.setStatusOverride(devices.at(1), "VideoLost", 1); },
         {ColumnStatus},
         "VideoLost",
         false},
        {"override runs out", [] {}, {ColumnStatus}, "ConnectSucceed", false},
        {"override gone", [] {}, {}, "ConnectSucceed", false},
        {"message",
         [this] { model.setRowMessage("SN1", "Rebooted"); },
         {ColumnStatus},
         "ConnectSucceed | Rebooted",
         false},
        {"status with a message",
         [this] { setStatus("SN1", ChannelClosed); },
         {ColumnStatus},
         "DisconnectSucceed | Rebooted",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the change is made, because setRowMessage() writes its cell at once and
        // that write has to be counted as well.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        c.change();
        for (int i = 0; i < sns.size(); ++i)
            model.updateRow(sns.at(i), devices.at(i));
        // The changed columns of each row.
        QVector<QList<int>> columns(sns.size());
        // qAsConst() keeps the loop from detaching the spy's list, which would copy it.
        for (const QList<QVariant> &signal : qAsConst(changed)) {
            const QModelIndex first = signal.at(0).toModelIndex();
            const QModelIndex last = signal.at(1).toModelIndex();
            // Each signal covers exactly one cell, so reading its first index is enough below.
            EXPECT_EQ(first, last);
            // Fatal, since the row is used as an index into the vector on the next line.
            ASSERT_TRUE(first.row() >= 0 && first.row() < sns.size());
            QList<int> &ofRow = columns[first.row()];
            // A cell written more than once in a case is listed once; the test asks which cells
            // changed, not how often.
            if (!ofRow.contains(first.column()))
                ofRow.append(first.column());
        }
        for (int i = 0; i < sns.size(); ++i) {
            SCOPED_TRACE(qPrintable(sns.at(i)));
            // The vector is indexed by model row, so the serial number is translated first.
            QList<int> &ofRow = columns[model.rowOf(sns.at(i))];
            std::sort(ofRow.begin(), ofRow.end());
            // Rows other than SN1 must have no changes at all, unless the case affects the whole
            // table.
            const bool changes = sns.at(i) == QLatin1String("SN1") || c.everyRow;
            EXPECT_EQ(ofRow, changes ? c.columns : QList<int>());
        }
        EXPECT_EQ(cell("SN1", ColumnStatus), QString::fromLatin1(c.statusText));
    }
    // The address from the last address edit has survived the later status, override and message
    // cases.
    EXPECT_EQ(cell("SN1", ColumnIpAddress), QStringLiteral("10.0.1.2"));
    EXPECT_EQ(cell("SN1", ColumnModel), QStringLiteral("HX-IPC-100"));
    EXPECT_EQ(cell("SN0", ColumnModel), QStringLiteral("-IPC-100"));
}

TEST_F(StandardTableModelTest, UpdateRowPrivateNeedsARegisteredCamera)
{
    // Built but not registered, so the model knows the camera only through the row appended next.
    QSharedPointer<KNetDevice> loose = makeCamera({"SN1", "10.0.0.1"});
    model.appendRow(loose);
    // An override for zero refreshes; the status text at the end of the test is the real one and
    // not VideoLost.
    model.setStatusOverride(loose, "VideoLost", 0);
    model.setRowMessage("SN1", "Done");
    // Not registered: the row keeps its texts.
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed"));
    // From here on the serial number can be found in the registry, and the same call as before now
    // rewrites the cell.
    DeviceRegistry::insert("SN1", loose);
    model.setRowMessage("SN1", "Done");
    EXPECT_EQ(cell("SN1", ColumnStatus), QStringLiteral("ConnectSucceed | Done"));
}

} // namespace
