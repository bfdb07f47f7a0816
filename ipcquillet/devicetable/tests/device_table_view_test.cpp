// The device table as the main window uses it: refresh against the device
// registry, check boxes (rows and header, with a filter), batch lists in the
// sorted order, the QR code and Cloud ID of a clicked camera, the browser
// action and the preview queue.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "check_box_header_view.h"
#include "device_registry.h"
#include "device_table_view.h"
#include "ipc_event.h"
#include "param_template.h"
#include "qr_code_image.h"
#include "setup_config.h"
#include "standard_table_model.h"
#include "table_test_support.h"

// Receives the URLs the table opens, instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
  public:
    // Every opened URL in call order, so a test can check both how many were opened and which.
    QList<QUrl> urls;
  public slots:
    // QDesktopServices finds this slot by its name, given as a string in setUrlHandler(), and
    // passes it a QUrl. Renaming it or changing the parameter still compiles, but the URL no
    // longer arrives.
    void open(const QUrl &url) { urls.append(url); }
};

namespace
{

// The tests drive the view through its slots and read the results back from its signals, its
// source model and its proxy model. GoogleTest builds a new fixture for each test, so no view
// state carries over from one to the next.
class DeviceTableViewTest : public TableTest
{
  protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // The mouse tests use fixed points: the press at y = 500 must still be inside the viewport
        // and well below the last row.
        view.resize(1400, 600);
        view.setCommandHub(&hub);
    }

    // Row numbers in this model differ from those in view.model() as soon as the table is sorted
    // or filtered, so the two must not be mixed.
    StandardTableModel *model() const { return view.tableModel(); }

    // Check state by serial number, in the source model.
    void setChecked(const QString &sn, bool checked)
    {
        const int row = model()->rowOf(sn);
        // A fatal assertion in a helper only leaves the helper. With an unknown serial number the
        // test is marked as failed but goes on with its next line.
        ASSERT_GE(row, 0) << qPrintable(sn);
        model()->item(row, ColumnCheck)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }

    bool isChecked(const QString &sn) const
    {
        const int row = model()->rowOf(sn);
        // A serial number without a row also gives false, so a false result alone does not prove
        // that the row is there.
        return row >= 0 && model()->item(row, ColumnCheck)->checkState() == Qt::Checked;
    }

    // Reads through the view's own model, so the list has the order and the selection of rows that
    // the user sees.
    QStringList viewSerials() const
    {
        QStringList list;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            list.append(view.model()->index(row, ColumnSerialNumber).data().toString());
        return list;
    }

    // The values are those of Qt::CheckState: 0 unchecked, 1 partially checked, 2 checked. A
    // header without a check box gives -1, which no expectation here matches.
    int headerState() const
    {
        auto *box = view.horizontalHeader()->findChild<QCheckBox *>();
        return box != nullptr ? int(box->checkState()) : -1;
    }

    void addCameras(int count, int firstOctet = 1)
    {
        for (int i = 0; i < count; ++i)
            addCamera({QStringLiteral("SN%1").arg(i), QStringLiteral("10.0.0.%1").arg(firstOctet + i)});
    }

    // Declared before the view and therefore destroyed after it, so the hub outlives the view that
    // was given its address.
    IPCEvent hub;
    DeviceTableView view;
};

TEST_F(DeviceTableViewTest, RefreshAddsAndRemovesRowsAndKeepsChecks)
{
    // Both layers are watched, the source model and the proxy the view shows. In Fatal mode the
    // first inconsistent signal or index ends the program, so the testers check every refresh
    // below without further code.
    QAbstractItemModelTester sourceTester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester viewTester(view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy rows(&view, &DeviceTableView::sig_rowCountChanged);
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    addCameras(4);
    view.onUpdateTable();
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(rows.last().at(0).toInt(), 4);
    EXPECT_EQ(checked.last().at(0).toInt(), 0);

    setChecked("SN1", true);
    setChecked("SN3", true);
    // The check marks above were set directly on the items; this call makes the view publish the
    // count at a known moment.
    view.emitCheckedRowCount();
    EXPECT_EQ(checked.last().at(0).toInt(), 2);

    // SN1 leaves, SN9 arrives, SN3 stays checked through refreshes.
    DeviceRegistry::remove("SN1");
    addCamera({"SN9", "10.0.0.99"});
    // Emptied here so that the count below covers just the two refreshes that follow.
    checked.clear();
    view.onUpdateTable();
    // The registry is the same as one line earlier, so this refresh has nothing to add or remove
    // and must not report a count again.
    view.onUpdateTable();
    // One camera left and one arrived, so the total is 4 as before. Only the lookups of SN1 and
    // SN9 show that the rows were really exchanged.
    EXPECT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(model()->rowOf("SN1"), -1);
    EXPECT_TRUE(isChecked("SN3"));
    EXPECT_FALSE(isChecked("SN9"));
    ASSERT_EQ(checked.count(), 1); // only the refresh that changed rows
    EXPECT_EQ(checked.last().at(0).toInt(), 1);
    EXPECT_EQ(view.checkedSerialNumbers(), QStringList({"SN3"}));

    // Leaving and coming back gives a new, unchecked row.
    const QSharedPointer<KNetDevice> sn3 = DeviceRegistry::find("SN3");
    // The pointer taken above keeps the device alive, so the very same object is registered again
    // later. The check mark is lost all the same, as it belongs to the row and not to the device.
    DeviceRegistry::remove("SN3");
    // This refresh between removal and return is what takes the row away. Without it the next
    // refresh would find SN3 registered as before and keep the checked row.
    view.onUpdateTable();
    DeviceRegistry::insert("SN3", sn3);
    view.onUpdateTable();
    EXPECT_FALSE(isChecked("SN3"));
    EXPECT_EQ(checked.last().at(0).toInt(), 0);

    // Texts follow the registry.
    editRecord("SN0", [](KDevSrchUserData &r) { camwire::setFieldText(r.Address, "10.9.9.9"); });
    setStatus("SN0", ChannelClosed);
    view.onUpdateTable();
    const int row = model()->rowOf("SN0");
    EXPECT_EQ(model()->item(row, ColumnIpAddress)->text(), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(model()->item(row, ColumnStatus)->text(), QStringLiteral("DisconnectSucceed"));

    // An emptied registry is the limit case of removal: all rows go in one refresh and the
    // reported count is 0.
    DeviceRegistry::clearForTest();
    view.onUpdateTable();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(rows.last().at(0).toInt(), 0);
}

TEST_F(DeviceTableViewTest, NewCamerasOfARefreshArriveInOneInsertion)
{
    QAbstractItemModelTester sourceTester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester viewTester(view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    addCamera({"SNa", "10.0.0.20"});
    addCamera({"SNb", "10.0.1.5"});
    view.onUpdateTable();
    // The sort and the filter are both active before the second refresh, so new rows have to pass
    // through them on arrival.
    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    view.setFilterText("10.0.0.");
    ASSERT_EQ(viewSerials(), QStringList({"SNa"}));

    const struct {
        const char *sn, *ip;
    } arrivals[] = {{"SNc", "10.0.0.100"}, {"SNd", "10.0.0.3"}, {"SNe", "10.0.2.1"}, {"SNf", "10.0.0.9"}};
    for (const auto &camera : arrivals)
        addCamera({camera.sn, camera.ip});
    // Created after the first refresh, so the spies count only what the second one does.
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy rows(&view, &DeviceTableView::sig_rowCountChanged);
    view.onUpdateTable();
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last. Two rows were there already, so
    // the four new ones take the source rows 2 to 5, including the one the filter hides.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 5);
    // One signal for the whole batch, with the total of 2 + 4 = 6 source rows rather than the
    // number of visible ones.
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 6);
    // Each row is looked up by serial number because the test leaves open in which order the four
    // arrive within the insertion.
    for (const auto &camera : arrivals)
        EXPECT_EQ(model()->item(model()->rowOf(camera.sn), ColumnSerialNumber)->text(), QString(camera.sn));

    // The filter holds for the new rows; the table is not re-sorted under
    // the user, so they come below the rows already shown, in the view and
    // in the order batch commands take.
    const auto belowTheShownRows = [](QStringList serials) {
        // Sorts everything after SNa, as the order among the new rows is left open. If SNa is not
        // in first place the list stays as it is, and the comparison fails as it should.
        if (!serials.isEmpty() && serials.first() == QLatin1String("SNa"))
            std::sort(serials.begin() + 1, serials.end());
        return serials;
    };
    EXPECT_EQ(belowTheShownRows(viewSerials()), QStringList({"SNa", "SNc", "SNd", "SNf"}));
    // 2 is Qt::Checked. Only the four visible rows are checked; SNb and SNe are hidden by the
    // filter and must be absent from the batch list below.
    view.onHeaderViewCheckBoxStateChanged(2);
    EXPECT_EQ(belowTheShownRows(view.checkedSerialNumbers()), QStringList({"SNa", "SNc", "SNd", "SNf"}));
    // Clearing the filter sorts them in.
    view.setFilterText("");
    EXPECT_EQ(viewSerials(), QStringList({"SNd", "SNf", "SNa", "SNc", "SNb", "SNe"}));
}

TEST_F(DeviceTableViewTest, HeaderCheckBoxWorksOnTheVisibleRows)
{
    addCameras(5);
    // The only camera outside 10.0.0.x, so a filter can show either the other five or just this
    // one.
    addCamera({"SNX", "192.168.5.5"});
    view.onUpdateTable();
    EXPECT_EQ(headerState(), 0);

    view.setFilterText("10.0.0.");
    ASSERT_EQ(view.model()->rowCount(), 5);
    setChecked("SNX", false);
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    view.onHeaderViewCheckBoxStateChanged(2);
    EXPECT_EQ(checked.last().at(0).toInt(), 5);
    EXPECT_FALSE(isChecked("SNX"));
    // The header shows 2 although SNX is unchecked, because it sums up the visible rows only.
    EXPECT_EQ(headerState(), 2);

    // Hidden rows stay in the batch list, not in the visible one.
    view.setFilterText("");
    // With all six rows visible again, five checked ones make the partial state.
    EXPECT_EQ(headerState(), 1);
    view.setFilterText("192.168");
    // SNX is now the only visible row and is unchecked. The five checked rows are hidden and do
    // not count for the header.
    EXPECT_EQ(headerState(), 0);
    // 1 is Qt::PartiallyChecked, the state a three-state box passes through when clicked. It must
    // check the visible rows just as 2 does.
    view.onHeaderViewCheckBoxStateChanged(1);
    EXPECT_TRUE(isChecked("SNX"));
    EXPECT_EQ(headerState(), 2);
    setChecked("SN2", false);
    view.setFilterText("10.0.0");
    // Four of the five visible rows are checked, as SN2 was just switched off.
    EXPECT_EQ(headerState(), 1);
    EXPECT_EQ(view.checkedVisibleSerialNumbers().size(), 4);
    EXPECT_FALSE(view.checkedVisibleSerialNumbers().contains("SNX"));
    // The four visible ones and the hidden SNX.
    EXPECT_EQ(view.checkedSerialNumbers().size(), 5);
    EXPECT_TRUE(view.checkedSerialNumbers().contains("SNX"));

    // Unchecking through the header is bound to the visible rows as well, so the hidden SNX keeps
    // its check mark.
    view.onHeaderViewCheckBoxStateChanged(0);
    EXPECT_EQ(view.checkedSerialNumbers(), QStringList({"SNX"}));
    EXPECT_EQ(headerState(), 0);

    view.setFilterText("nothing matches");
    // With no visible rows the header is unchecked. A plain test for "all visible rows are
    // checked" would be true for an empty set and give 2.
    EXPECT_EQ(headerState(), 0);
}

TEST_F(DeviceTableViewTest, ClickingTheCheckBoxUpdatesTheCounters)
{
    addCameras(2);
    // Shown before the geometry is used, so that the rows are laid out when the cell is located
    // and clicked.
    view.show();
    view.onUpdateTable();
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    // The box sits in the middle of its cell.
    const QRect cell = view.visualRect(view.model()->index(0, ColumnCheck));
    // visualRect() returns viewport coordinates, so the click has to go to the viewport and not to
    // the view itself.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_FALSE(checked.isEmpty());
    EXPECT_EQ(checked.last().at(0).toInt(), 1);
    // One of two rows is checked, hence the partial state.
    EXPECT_EQ(headerState(), 1);
}

TEST_F(DeviceTableViewTest, AddressColumnSortsNumericallyAndBatchesFollow)
{
    const char *addresses[] = {"10.0.0.10", "192.168.0.5", "10.0.0.2", "10.0.0.9"};
    for (int i = 0; i < 4; ++i)
        addCamera({QStringLiteral("SN%1").arg(i), QString::fromLatin1(addresses[i])});
    view.onUpdateTable();
    for (int i = 0; i < 4; ++i)
        setChecked(QStringLiteral("SN%1").arg(i), true);

    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    EXPECT_EQ(viewSerials(), QStringList({"SN2", "SN3", "SN0", "SN1"}));
    // Batch commands work through this list, so it has to follow the sorted table and not the
    // order in which the boxes were checked.
    EXPECT_EQ(view.checkedSerialNumbers(), QStringList({"SN2", "SN3", "SN0", "SN1"}));

    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::DescendingOrder);
    EXPECT_EQ(viewSerials(), QStringList({"SN1", "SN0", "SN3", "SN2"}));
    // The batch list includes rows the filter hides, in the same order.
    view.setFilterText("192.");
    EXPECT_EQ(viewSerials(), QStringList({"SN1"}));
    EXPECT_EQ(view.checkedSerialNumbers(), QStringList({"SN1", "SN0", "SN3", "SN2"}));
    EXPECT_EQ(view.checkedVisibleSerialNumbers(), QStringList({"SN1"}));
    view.setFilterText("");
    EXPECT_EQ(viewSerials(), QStringList({"SN1", "SN0", "SN3", "SN2"}));

    // A header click sorts too.
    view.show();
    // 20 pixels into the section keeps the click off its border, where the header would take it as
    // the start of a resize.
    const int x = view.horizontalHeader()->sectionViewportPosition(ColumnIpAddress) + 20;
    QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    const QStringList clicked = viewSerials();
    // Either direction is accepted for the click. What counts is that the rows are sorted by
    // address and that the batch list has the same order.
    EXPECT_TRUE(clicked == QStringList({"SN2", "SN3", "SN0", "SN1"}) ||
                clicked == QStringList({"SN1", "SN0", "SN3", "SN2"}));
    EXPECT_EQ(view.checkedSerialNumbers(), clicked);
}

TEST_F(DeviceTableViewTest, ClickShowsTheQrCodeAndCopiesTheCloudId)
{
    // The three cameras cover a QR text with a Cloud ID, a Cloud ID alone, and neither. Their
    // ascending addresses pin them to the view rows 0, 1 and 2.
    addCamera({"SN-QR", "10.0.0.1", ChannelConnected, "IPC", "CLOUD-1", "https://qr.example/p?x=1"});
    addCamera({"SN-CLOUD", "10.0.0.2", ChannelConnected, "IPC", "abc", ""});
    addCamera({"SN-NONE", "10.0.0.3", ChannelConnected, "IPC", "", ""});
    view.onUpdateTable();
    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    QSignalSpy qr(&view, &DeviceTableView::sig_P2PQRCodeChanged);

    QImage expected;
    // The expected picture comes from the same function with the colours the view has to use, so
    // comparing the images checks the encoded text and both colours together.
    ASSERT_TRUE(createQRCodeImage("https://qr.example/p?x=1", QColor(177, 177, 177), Qt::black, expected));
    view.onClicked(view.model()->index(0, ColumnStatus));
    ASSERT_EQ(qr.count(), 1);
    EXPECT_EQ(qr.last().at(0).value<QImage>(), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CLOUD-1"));

    // Without a QR text the Cloud ID is the code: "abc" is 21 modules.
    view.onClicked(view.model()->index(1, ColumnMac));
    // 168 = 21 modules × 8 pixels, with no margin around the code.
    EXPECT_EQ(qr.last().at(0).value<QImage>().size(), QSize(168, 168));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));

    // Both empty: a null picture, and the empty Cloud ID still replaces the
    // clipboard.
    view.onClicked(view.model()->index(2, ColumnMac));
    EXPECT_TRUE(qr.last().at(0).value<QImage>().isNull());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    // A camera gone from the registry: a null picture.
    QGuiApplication::clipboard()->setText("untouched");
    // No refresh follows, so the row is still in the table and can be clicked although the
    // registry no longer knows the camera. The marker text in the clipboard shows that nothing is
    // copied in this case.
    DeviceRegistry::remove("SN-QR");
    view.onClicked(view.model()->index(0, ColumnStatus));
    EXPECT_TRUE(qr.last().at(0).value<QImage>().isNull());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    // A press outside the rows clears the picture.
    view.show();
    // Taken after the window is shown, so that the difference comes from the press alone.
    const int before = qr.count();
    // Three rows end far above y = 500, so the point lies on empty viewport. The press is enough;
    // no release is sent.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 500));
    ASSERT_EQ(qr.count(), before + 1);
    EXPECT_TRUE(qr.last().at(0).value<QImage>().isNull());
}

TEST_F(DeviceTableViewTest, RowMessagesAndRemovalFromTheMainWindow)
{
    addCameras(3);
    view.onUpdateTable();
    view.setRowMessage("SN1", "SetIPSuccess");
    // An empty serial number names no row, and the call must leave the message just set for SN1
    // alone.
    view.setRowMessage("", "ignored");
    EXPECT_EQ(model()->item(model()->rowOf("SN1"), ColumnStatus)->text(),
              QStringLiteral("ConnectSucceed | SetIPSuccess"));
    setChecked("SN2", true);
    QSignalSpy checked(&view, &DeviceTableView::sig_checkedRowCountChanged);
    // The removed row was the only checked one, so the view has to report the new count of 0
    // itself, without waiting for a refresh.
    view.removeDevice("SN2");
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(checked.last().at(0).toInt(), 0);
    // The registry still has it: the next refresh brings it back unchecked.
    view.onUpdateTable();
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_FALSE(isChecked("SN2"));
}

TEST_F(DeviceTableViewTest, ClearEmptiesTheTableAndKeepsItUsable)
{
    addCameras(3);
    view.onUpdateTable();
    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::DescendingOrder);
    // Starts a preview, so that clear() has a current camera and a queue to drop. In descending
    // order row 0 is SN2, and SN1 and SN0 are waiting.
    view.onDoubleClicked(view.model()->index(0, ColumnMac));
    QSignalSpy stop(&view, &DeviceTableView::sig_previewStopRequested);
    QSignalSpy rows(&view, &DeviceTableView::sig_rowCountChanged);
    view.clear();
    EXPECT_EQ(model()->rowCount(), 0);
    // QStandardItemModel::clear() on its own drops the columns together with the rows, so the
    // column set has to be there again afterwards.
    EXPECT_EQ(model()->columnCount(), DeviceTableColumnCount);
    EXPECT_EQ(rows.last().at(0).toInt(), 0);
    // The running preview is asked to stop exactly once.
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(view.pendingPreviewQueue().isEmpty());
    EXPECT_TRUE(view.currentPreviewSerialNumber().isEmpty());
    // A header forgets its section sizes when the columns go, so the width has to be right after
    // clear() too.
    EXPECT_EQ(view.columnWidth(ColumnStatus), 170);
    view.onUpdateTable();
    EXPECT_EQ(view.model()->rowCount(), 3);
}

TEST_F(DeviceTableViewTest, TimerRefreshesOnlyBetweenStartAndStop)
{
    addCameras(1);
    view.startUpdate();
    EXPECT_EQ(model()->rowCount(), 1); // at once
    addCamera({"SN-late", "10.0.1.1"});
    // The late camera can only come in through the timer, as the test itself calls no refresh
    // here.
    EXPECT_TRUE(waitUntil([this] { return model()->rowCount() == 2; }, 5000));
    view.stopUpdate();
    addCamera({"SN-after", "10.0.1.2"});
    // qWait() keeps the event loop running, so a timer that was still active would get its chance
    // to add SN-after. The wait has to be longer than the refresh interval, or the check below
    // proves nothing.
    QTest::qWait(1500);
    EXPECT_EQ(model()->rowCount(), 2);
}

TEST_F(DeviceTableViewTest, HoverRowGetsTheHighlightDelegate)
{
    addCameras(3);
    view.onUpdateTable();
    QAbstractItemDelegate *plain = view.itemDelegate();
    // The slot is called directly, so the test does not depend on a real mouse pointer or on hover
    // tracking.
    view.onEntered(view.model()->index(1, ColumnMac));
    // A row has a delegate of its own only while it is highlighted; for other rows this call
    // returns null and the view's general delegate paints them.
    QAbstractItemDelegate *hover = view.itemDelegateForRow(1);
    ASSERT_NE(hover, nullptr);
    EXPECT_NE(hover, plain);
    view.onEntered(view.model()->index(2, ColumnStatus));
    EXPECT_EQ(view.itemDelegateForRow(1), nullptr); // back to the plain delegate
    // The same delegate object moves from row to row, so at most one row is highlighted at a time.
    EXPECT_EQ(view.itemDelegateForRow(2), hover);
    // When the pointer leaves the view no further row is entered, so the Leave event has to take
    // the highlight away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view.itemDelegateForRow(row), nullptr) << row;
    EXPECT_EQ(view.itemDelegate(), plain);
}

TEST_F(DeviceTableViewTest, OpenBrowserOpensTheCameraPage)
{
    addCamera({"SN1", "10.0.0.7"});
    UrlCatcher catcher;
    // The handler is registered for the whole process and for the "http" scheme only.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    view.onOpenBrowser("SN1");
    view.onOpenBrowser("");
    view.onOpenBrowser("SN-unknown");
    // Removed before the assertion, which may leave the test early: the catcher is a local object
    // and the handler must not outlast it.
    QDesktopServices::unsetUrlHandler("http");
    // Three calls, one URL: an empty and an unknown serial number open nothing.
    ASSERT_EQ(catcher.urls.size(), 1);
    // QUrl keeps an explicit port when comparing, so the same address without ":80" would not be
    // equal.
    EXPECT_EQ(catcher.urls.at(0), QUrl("http://10.0.0.7:80/view/login.html"));
}

TEST_F(DeviceTableViewTest, PreviewQueueFollowsTheTable)
{
    addCameras(10);
    view.onUpdateTable();
    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    QSignalSpy requested(&view, &DeviceTableView::sig_previewRequested);

    view.onDoubleClicked(view.model()->index(2, ColumnMac));
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.last().at(0).toString(), QStringLiteral("SN2"));
    EXPECT_TRUE(requested.last().at(1).toBool());  // connected
    EXPECT_FALSE(requested.last().at(2).toBool()); // not full screen
    EXPECT_TRUE(requested.last().at(3).toBool());  // activate
    // The queue holds the rows below the clicked one down to the end of the table. SN0 and SN1 lie
    // above it and are not taken up.
    EXPECT_EQ(view.pendingPreviewQueue(), QStringList({"SN3", "SN4", "SN5", "SN6", "SN7", "SN8", "SN9"}));

    // New cameras join at the end, vanished ones leave the queue.
    DeviceRegistry::remove("SN5");
    addCamera({"SN-new", "10.0.0.200"});
    // The refresh updates the waiting queue as well: SN5 drops out of the middle, the others keep
    // their order.
    view.onUpdateTable();
    EXPECT_EQ(view.pendingPreviewQueue(), QStringList({"SN3", "SN4", "SN6", "SN7", "SN8", "SN9", "SN-new"}));

    // Takes the head of the queue, requests its preview and makes it the current camera.
    view.onPreviewNext();
    EXPECT_EQ(requested.last().at(0).toString(), QStringLiteral("SN3"));
    EXPECT_EQ(view.currentPreviewSerialNumber(), QStringLiteral("SN3"));

    view.onPreviewClosed();
    EXPECT_TRUE(view.pendingPreviewQueue().isEmpty());
    const int before = requested.count();
    // With the queue emptied by the close there is nothing to move on to, so no request may
    // follow.
    view.onPreviewNext();
    EXPECT_EQ(requested.count(), before);
}

TEST_F(DeviceTableViewTest, ImageTestSendsFactoryCommandsToTheShownCamera)
{
    // Set before the image test starts, which is expected to send the high-quality command in this
    // case.
    SetupConfig::videoQualityHigh = 1;
    addCameras(2);
    addCamera({"SN-off", "10.0.0.50", ChannelClosed});
    view.onUpdateTable();
    view.horizontalHeader()->setSortIndicator(ColumnIpAddress, Qt::AscendingOrder);
    // A reference to the shared record. The two values set here must come back in the second
    // argument of the command, which shows that the record is sent along.
    KVideoQualityHigh &quality = videoQualityHighPara();
    quality.frameRate = 20;
    quality.bitRate = 6144;
    QList<QPair<int, QString>> sent;
    // Collects command and serial number in the order of sending, so that the checks below cover
    // both the sequence and the camera each command went to.
    QObject::connect(&hub, &IPCEvent::sig_sendCommand2,
                     [&sent](SetupCommand cmd, const QVariant &sn, const QVariant &a2, const QVariant &a3) {
                         // The high-quality command carries the record the
                         // setup worker applies; the loudspeaker test nothing.
                         if (cmd == CMD_SET_VIDEO_QUALITY_HIGH) {
                             EXPECT_TRUE(a2.canConvert<KVideoQualityHigh>());
                             EXPECT_EQ(a2.value<KVideoQualityHigh>().frameRate, 20);
                             EXPECT_EQ(a2.value<KVideoQualityHigh>().bitRate, 6144);
                         } else {
                             EXPECT_FALSE(a2.isValid());
                         }
                         EXPECT_FALSE(a3.isValid());
                         sent.append({int(cmd), sn.toString()});
                     });
    QSignalSpy requested(&view, &DeviceTableView::sig_previewRequested);
    view.startImageTest();
    EXPECT_TRUE(view.isImageTestMode());
    EXPECT_TRUE(requested.last().at(2).toBool()); // full screen
    // SN0 is shown first, so the other two wait. The camera that is not connected is queued like
    // the rest.
    EXPECT_EQ(view.pendingPreviewQueue(), QStringList({"SN1", "SN-off"}));
    // The commands are sent with a delay and not from within startImageTest(), so the test has to
    // let the event loop run.
    ASSERT_TRUE(waitUntil([&sent] { return !sent.isEmpty(); }, 3000));
    EXPECT_EQ(sent.at(0), qMakePair(int(CMD_SET_VIDEO_QUALITY_HIGH), QStringLiteral("SN0")));

    // Space before the loudspeaker test: it goes to the camera shown then.
    view.onPreviewNext();
    // Three commands by now: the quality command of SN0, the one of SN1, and the loudspeaker test
    // that was still pending when SN0 was left.
    ASSERT_TRUE(waitUntil([&sent] { return sent.size() >= 3; }, 8000));
    EXPECT_EQ(sent.at(1), qMakePair(int(CMD_SET_VIDEO_QUALITY_HIGH), QStringLiteral("SN1")));
    EXPECT_EQ(sent.at(2), qMakePair(int(CMD_TEST_LOUDSPEAKER), QStringLiteral("SN1")));
    // A camera that is not connected gets no commands of its own; the one
    // still pending names it, as the camera shown when it fires.
    view.onPreviewNext();
    // The second argument tells whether the camera is connected; the preview is requested either
    // way.
    EXPECT_FALSE(requested.last().at(1).toBool());
    ASSERT_TRUE(waitUntil([&sent] { return sent.size() >= 4; }, 8000));
    EXPECT_EQ(sent.at(3), qMakePair(int(CMD_TEST_LOUDSPEAKER), QStringLiteral("SN-off")));
    // A short extra wait, so that a command wrongly started for SN-off could still turn up.
    QTest::qWait(300);
    // Two connected cameras have led to two quality commands and two loudspeaker tests; SN-off
    // adds none.
    EXPECT_EQ(sent.size(), 4);

    // A double click ends the image test.
    view.onDoubleClicked(view.model()->index(0, ColumnMac));
    EXPECT_FALSE(view.isImageTestMode());
}

} // namespace

#include "device_table_view_test.moc"
