// The preview controller between the device table and the window: a double
// click previews the clicked camera with its title, Space moves on through
// the queue, the image test steps through every visible camera in full
// screen, lost video marks the Status cell and moves on (or restarts the last
// camera), a camera that left the registry is skipped, and closing the window
// ends the sequence.
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "device_registry.h"
#include "device_table_view.h"
#include "frm_preview.h"
#include "frm_preview_form.h"
#include "preview_controller.h"
#include "preview_test_support.h"
#include "setup_config.h"
#include "standard_table_model.h"

namespace
{

class PreviewControllerTest : public PreviewTest
{
  protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        table.setCommandHub(&recorder.hub);
        controller = new PreviewController(&table);
    }
    void TearDown() override
    {
        delete controller;
        PreviewTest::TearDown();
    }
    void addCameras(int count)
    {
        for (int i = 1; i <= count; ++i)
            addCamera(QStringLiteral("SN%1").arg(i), 1);
        table.onUpdateTable();
        ASSERT_EQ(table.model()->rowCount(), count);
    }
    QModelIndex rowIndex(int row) const { return table.model()->index(row, 1); }
    QString title() const { return controller->window()->form()->QUILabTitle->text(); }
    void pressSpace()
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(controller->window()->form()->QUIWidgetMain, &event);
    }

    CommandRecorder recorder;
    DeviceTableView table;
    PreviewController *controller = nullptr;
};

TEST_F(PreviewControllerTest, DoubleClickPreviewsTheCameraAndSpaceMovesOn)
{
    addCameras(3);
    QSignalSpy requested(&table, &DeviceTableView::sig_previewRequested);
    table.onDoubleClicked(rowIndex(1));
    FrmPreview *window = controller->window();
    const QString first = table.currentPreviewSerialNumber();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(title(), QStringLiteral("198.18.0.11-IPC-100-V1.2.3"));
    EXPECT_EQ(window->videoWidgetList().size(), 1);
    EXPECT_TRUE(controller->isChecking());
    EXPECT_EQ(table.pendingPreviewQueue().size(), 1);

    pressSpace();
    EXPECT_NE(table.currentPreviewSerialNumber(), first);
    EXPECT_TRUE(table.pendingPreviewQueue().isEmpty());
    EXPECT_EQ(window->videoWidgetList().size(), 1);
    EXPECT_EQ(requested.count(), 2);
    // Nothing left: Space changes nothing.
    pressSpace();
    EXPECT_EQ(requested.count(), 2);
}

TEST_F(PreviewControllerTest, DoubleClickOnTheRunningPreviewOnlyRaisesTheWindow)
{
    SetupConfig::videoLostTimeout = 10000;
    addCameras(3);
    QSignalSpy requested(&table, &DeviceTableView::sig_previewRequested);
    table.onDoubleClicked(rowIndex(1));
    FrmPreview *window = controller->window();
    const QString shown = table.currentPreviewSerialNumber();
    const QStringList queue = table.pendingPreviewQueue();
    ASSERT_EQ(window->videoWidgetList().size(), 1);
    const auto video = window->videoWidgetList().first();
    ASSERT_TRUE(waitUntil([&]() {
        feed(shown, 0, 5);
        return window->isRunning();
    })) << "the preview never ran";
    window->showMinimized();

    table.onDoubleClicked(rowIndex(1));
    EXPECT_EQ(requested.count(), 1) << "the running preview was started again";
    EXPECT_TRUE(window->isRunning());
    ASSERT_EQ(window->videoWidgetList().size(), 1);
    EXPECT_EQ(window->videoWidgetList().first(), video);
    EXPECT_EQ(table.currentPreviewSerialNumber(), shown);
    EXPECT_EQ(table.pendingPreviewQueue(), queue);
    EXPECT_FALSE(window->isMinimized()) << "the window was not raised";

    // Another row starts a new sequence; a closed window starts again too.
    table.onDoubleClicked(rowIndex(0));
    EXPECT_EQ(requested.count(), 2);
    window->close();
    table.onDoubleClicked(rowIndex(0));
    EXPECT_EQ(requested.count(), 3);
}

TEST_F(PreviewControllerTest, ImageTestStepsThroughEveryVisibleCameraInFullScreen)
{
    SetupConfig::videoLostTimeout = 10000;
    addCameras(3);
    QStringList shown;
    QObject::connect(&table, &DeviceTableView::sig_previewRequested, &table,
                     [&](const QString &sn, bool, bool, bool) { shown << sn; });
    QStringList visible;
    for (int row = 0; row < 3; ++row)
        visible << table.model()->index(row, 9).data().toString();

    table.startImageTest();
    EXPECT_TRUE(controller->window()->isFullScreen());
    pressSpace();
    pressSpace();
    EXPECT_EQ(shown, visible);
    EXPECT_TRUE(controller->window()->isFullScreen());
    // Every camera started a loudspeaker test 5 s after it was shown; Space
    // came earlier, so each names the camera shown when it fires.
    QStringList tested;
    ASSERT_TRUE(waitUntil(
        [&]() {
            tested.clear();
            for (const SentCommand &c : recorder.sent)
                if (c.cmd == CMD_TEST_LOUDSPEAKER)
                    tested << c.arg1.toString();
            return tested.size() >= 3;
        },
        15000))
        << tested.size();
    // (A restart of the last camera by the check may add one for it.)
    EXPECT_EQ(tested.count(visible.last()), tested.size()) << tested.join(QLatin1Char(',')).toStdString();
}

TEST_F(PreviewControllerTest, LostVideoMarksTheRowAndMovesOnThenRestartsTheLastCamera)
{
    SetupConfig::videoLostTimeout = 300;
    addCameras(2);
    QStringList shown;
    QObject::connect(&table, &DeviceTableView::sig_previewRequested, &table,
                     [&](const QString &sn, bool, bool, bool) { shown << sn; });
    table.onDoubleClicked(rowIndex(0));
    const QString first = shown.value(0);
    // No frame ever comes: the read time-out rises and the check moves on.
    ASSERT_TRUE(waitUntil([&]() { return shown.size() >= 2; }));
    EXPECT_NE(shown[1], first);
    table.onUpdateTable();
    const int firstRow = table.model()->index(0, 9).data().toString() == first ? 0 : 1;
    EXPECT_EQ(table.model()->index(firstRow, ColumnStatus).data().toString(), QStringLiteral("VideoLost"));
    // The queue is empty: the last camera is started again.
    ASSERT_TRUE(waitUntil([&]() { return shown.size() >= 3; }));
    EXPECT_EQ(shown[2], shown[1]);
}

TEST_F(PreviewControllerTest, CameraThatLeftTheRegistryIsSkipped)
{
    addCameras(3);
    table.onDoubleClicked(rowIndex(0));
    const QString first = table.currentPreviewSerialNumber();
    DeviceRegistry::clearForTest();
    addCamera(table.pendingPreviewQueue().value(1), 1);
    const QString last = table.pendingPreviewQueue().value(1);
    // The check finds the shown camera gone and previews the next queued one;
    // that one is gone too, so the one after it is shown.
    ASSERT_TRUE(waitUntil([&]() { return table.currentPreviewSerialNumber() == last; }));
    EXPECT_NE(first, last);
}

TEST_F(PreviewControllerTest, ClosingTheWindowEndsTheSequence)
{
    addCameras(3);
    table.onDoubleClicked(rowIndex(0));
    ASSERT_TRUE(controller->isChecking());
    controller->window()->close();
    EXPECT_FALSE(controller->isChecking());
    EXPECT_TRUE(table.pendingPreviewQueue().isEmpty());
    EXPECT_TRUE(table.currentPreviewSerialNumber().isEmpty());
    EXPECT_TRUE(controller->window()->videoWidgetList().isEmpty());

    // Clearing the table closes a running preview too.
    table.onDoubleClicked(rowIndex(0));
    ASSERT_TRUE(controller->window()->isVisible());
    table.clear();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(controller->isChecking());
}

} // namespace
