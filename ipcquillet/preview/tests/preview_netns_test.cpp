// The live preview end to end on the real device library, on a display (the
// test runs on a private Xvfb server): two fake TAVO cameras answer the LAN
// search from a peer namespace with the loopback addresses of their camera
// servers; the search and daemon workers register and connect them, the
// device table lists them, and the preview controller shows them. The camera
// servers stream a test-pattern H.264 clip, so the preview's picture moves;
// the PTZ panel's commands reach the shown camera through the setup worker;
// the image test steps through every visible camera.
#include <atomic>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "account_settings.h"
#include "annexb_clip.h"
#include "device_registry.h"
#include "device_table_view.h"
#include "fake_tavo_camera.h"
#include "fake_tavo_wire.h"
#include "framesmith.h"
#include "frm_ipc_ptz.h"
#include "frm_ipc_ptz_form.h"
#include "frm_preview.h"
#include "frm_preview_form.h"
#include "ipc_event.h"
#include "ipc_setup_worker.h"
#include "live_workers.h"
#include "netns_isolation.h"
#include "preview_controller.h"
#include "setup_config.h"
#include "standard_table_model.h"
#include "tavo_netns_fleet.h"
#include "wait/wait_until.h"

namespace
{

using quillet::test::FakeTavoCamera;
using quillet::test::TavoNetnsFleet;
using quillet::test::TavoNetnsFleetOptions;
using quillet::test::waitUntil;

// PTZ requests travel as the messages of one class, one id per command.
constexpr uint16_t kPtzFirstId = 0x3C80;
constexpr uint16_t kPtzLastId = 0x3CFF;
constexpr uint16_t kVideoMessageId = 0x1000;

// Streams the clip in a loop to every logged-in connection of the camera
// servers, 25 frames a second, in place of their placeholder frames.
class ClipStreamer
{
  public:
    ClipStreamer(std::vector<FakeTavoCamera *> cameras, std::vector<ClipFrame> frames)
        : cameras_(std::move(cameras)), frames_(std::move(frames))
    {
        for (FakeTavoCamera *camera : cameras_)
            camera->setMediaPaused(true);
        thread_ = std::thread([this] { run(); });
    }
    ~ClipStreamer()
    {
        stop_ = true;
        thread_.join();
    }

  private:
    void run()
    {
        uint64_t sequence = 0;
        while (!stop_) {
            const ClipFrame &frame = frames_[sequence % frames_.size()];
            const std::string payload(frame.data.constData(), static_cast<std::size_t>(frame.data.size()));
            const std::string body =
                quillet::test::tavo_wire::videoBody(0, 320, 240, frame.key ? 0 : 1, sequence * 40, payload);
            for (FakeTavoCamera *camera : cameras_)
                camera->sendMessage(kVideoMessageId, 0, body);
            ++sequence;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    std::vector<FakeTavoCamera *> cameras_;
    std::vector<ClipFrame> frames_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int ptzRequests(const FakeTavoCamera &camera)
{
    int count = 0;
    for (const auto &message : camera.received())
        if (message.msg_id >= kPtzFirstId && message.msg_id <= kPtzLastId && message.param == 128)
            ++count;
    return count;
}

TEST(PreviewNetns, SimulatedCamerasShowMovingVideoTakePtzAndTheImageTestVisitsEach)
{
    QUILLET_REQUIRE_NETNS();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under Xvfb)";
    static int argc = 1;
    static char name[] = "ipcquillet_preview_netns_test";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    IPCEvent::registerMetaTypes();
    IPCSetupWorker::registerMetaTypes();
    ASSERT_TRUE(Framesmith::init());
    LiveWorkers::prepareSettings();
    SetupConfig::startStream = 0;

    QTemporaryDir clipDir;
    const QString clipPath = clipDir.filePath(QStringLiteral("pattern.264"));
    ASSERT_TRUE(makeVideoClip(clipPath, 320, 240, 2.0, 25));
    const std::vector<ClipFrame> clip = splitAnnexB(readFileBytes(clipPath), false);
    ASSERT_FALSE(clip.empty());

    const std::vector<std::string> serials = {"QWK0000001", "QWK0000002"};
    TavoNetnsFleetOptions fleetOptions;
    fleetOptions.serials = serials;
    fleetOptions.server.user = AccountSettings::builtInDeviceUser().toStdString();
    fleetOptions.server.password = AccountSettings::builtInDevicePassword().toStdString();
    TavoNetnsFleet fleet;
    ASSERT_TRUE(fleet.start(fleetOptions)) << fleet.error();
    FakeTavoCamera &serverA = fleet.server(0);
    FakeTavoCamera &serverB = fleet.server(1);

    {
        ClipStreamer streamer({&serverA, &serverB}, clip);
        LiveWorkers workers(IPCEvent::Instance(), true);
        workers.start();

        {
            DeviceTableView table;
            auto *controller = new PreviewController(&table);
            table.show();
            table.startUpdate();
            ASSERT_TRUE(waitUntil(
                [&] {
                    for (const std::string &sn : serials)
                        if (DeviceRegistry::deviceStatus(DeviceRegistry::find(QString::fromStdString(sn))) !=
                            ChannelConnected)
                            return false;
                    return table.model()->rowCount() == 2;
                },
                40000))
                << "the cameras were not connected";

            // Double click on the first row: the preview shows moving video.
            FrmPreview *window = controller->window();
            table.onDoubleClicked(table.model()->index(0, 1));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            ASSERT_TRUE(waitUntil([&] { return window->isRunning(); }, 15000)) << "the preview never ran";
            QWidget *area = window->form()->QUIWidgetMain;
            QImage first;
            ASSERT_TRUE(waitUntil(
                [&] {
                    first = area->grab().toImage();
                    return first.pixel(first.width() / 2, first.height() / 2) != QColor(Qt::black).rgb() &&
                           first.pixel(first.width() / 2, first.height() / 2) != first.pixel(0, first.height() - 1);
                },
                15000))
                << "no picture";
            QImage second;
            ASSERT_TRUE(waitUntil(
                [&] {
                    second = area->grab().toImage();
                    return second != first;
                },
                15000))
                << "the picture did not move";

            // PTZ: zoom in pressed and released, then preset 256 executed.
            const QString shown = table.currentPreviewSerialNumber();
            FakeTavoCamera &shownServer = shown == QString::fromStdString(serials[0]) ? serverA : serverB;
            FakeTavoCamera &otherServer = &shownServer == &serverA ? serverB : serverA;
            window->togglePtzPanel();
            FrmIpcPtzForm *ptz = window->ptzPanel()->form();
            QTest::mousePress(ptz->btnPtzZoomIn, Qt::LeftButton);
            QTest::mouseRelease(ptz->btnPtzZoomIn, Qt::LeftButton);
            ptz->comboPresetPos->setCurrentIndex(255);
            QTest::mouseClick(ptz->btnCallPresetPos, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return ptzRequests(shownServer) >= 3; }, 15000))
                << "PTZ requests at the camera: " << ptzRequests(shownServer);
            EXPECT_EQ(ptzRequests(otherServer), 0);

            // The image test: every visible camera in turn, in full screen.
            window->close();
            QStringList visited;
            QObject::connect(&table, &DeviceTableView::sig_previewRequested, &table,
                             [&](const QString &sn, bool connected, bool, bool) {
                                 if (connected)
                                     visited << sn;
                             });
            table.startImageTest();
            EXPECT_TRUE(window->isFullScreen());
            ASSERT_TRUE(waitUntil([&] { return window->isRunning(); }, 15000));
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QApplication::sendEvent(area, &space);
            ASSERT_TRUE(waitUntil([&] { return window->isRunning(); }, 15000));
            QStringList expected;
            for (int row = 0; row < table.model()->rowCount(); ++row)
                expected << table.model()->index(row, ColumnSerialNumber).data().toString();
            EXPECT_EQ(visited.mid(0, 2), expected);
            window->close();
            table.stopUpdate();
        }
        workers.stop();
    }
    fleet.stop();
    Framesmith::release();
}

} // namespace
