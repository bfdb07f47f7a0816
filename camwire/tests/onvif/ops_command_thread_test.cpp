// The ONVIF command queue: one device per service address, commands by
// name, their results, and "remove" dropping what is still queued.
#include <QSignalSpy>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <thread>

#include "onvif_command_thread.h"
#include "ops_test_support.h"

using namespace ops_test;
using namespace quillet::test;

namespace
{

// Drives one command queue against the fake camera and then checks its signals, its device list
// and the requests the camera received. Commands stay queued until `work` takes them, so most
// tests append, drain in the test thread and read the spies without depending on timing. One test
// starts the polling thread instead, and one calls `work` from inside a running command. Commands
// for the media or imaging service need a getServices before them, which teaches the device those
// addresses.
class CommandQueueFixture : public OpsFixture
{
  protected:
    OnvifDeviceData data() const { return {QStringLiteral("admin"), QStringLiteral("secret"), deviceUrl()}; }
    // Runs every queued command in this thread.
    void drain()
    {
        // This ends only because each `work` takes something off the queue, commands with unknown
        // names included.
        while (queue.pendingCount() > 0)
            queue.work();
    }

    // As a member of the derived class, the queue is destroyed before the members of OpsFixture.
    OnvifThread queue;
};

} // namespace

TEST_F(CommandQueueFixture, TwoAppendsForOneAddressMakeOneDeviceWhoseEventsArriveOnce)
{
    QSignalSpy events(&queue, &OnvifThread::receiveEvent);
    // Even a command with an unknown name creates the device for its address.
    queue.append(data(), QStringLiteral("noSuchCommand"));
    queue.append(data(), QStringLiteral("alsoUnknown"), QVariantList{1, 2});
    drain();
    ASSERT_EQ(queue.devices().size(), 1);
    OnvifDevice *device = queue.devices().first();
    EXPECT_EQ(device->getOnvifAddr(), deviceUrl());
    // Unknown commands leave the queue and send nothing.
    EXPECT_EQ(server.receivedCount(), 0u);

    OnvifEventInfo event;
    event.dataName = QStringLiteral("IsMotion");
    // Emitting on the device itself tests the forwarding alone. If the second append had connected
    // the device again, the spy would count 2.
    emit device->receiveEvent(device->getOnvifAddr(), event);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).at(0).toString(), deviceUrl());

    OnvifDeviceData other = data();
    // User and password stay the same, so the second device can only come from the different
    // address.
    other.onvifAddr = url("/onvif/other_service");
    queue.append(other, QStringLiteral("noSuchCommand"));
    drain();
    EXPECT_EQ(queue.devices().size(), 2);
}

TEST_F(CommandQueueFixture, ResultCommandsReportWithTheDeviceAddress)
{
    QSignalSpy results(&queue, &OnvifThread::receiveResult);
    QSignalSpy images(&queue, &OnvifThread::receiveImage);
    // This has to come first, or the media and imaging commands below would have no address to go
    // to. It reports no result itself.
    queue.append(data(), QStringLiteral("getServices"));
    queue.append(data(), QStringLiteral("getVideoSources"));
    queue.append(data(), QStringLiteral("getImageSetting"), QVariantList{QStringLiteral("VideoSource_1")});
    queue.append(data(), QStringLiteral("setImageSetting"),
                 QVariantList{QStringLiteral("VideoSource_1"), 11, 12, 13, 14});
    queue.append(data(), QStringLiteral("snapImage"), QVariantList{QStringLiteral("Profile_1")});
    drain();

    // Five commands give two results: getServices and setImageSetting emit none, and snapImage
    // answers through receiveImage.
    ASSERT_EQ(results.count(), 2);
    EXPECT_EQ(results.at(0).at(0).toString(), deviceUrl());
    EXPECT_EQ(results.at(0).at(1).toString(), QStringLiteral("getVideoSources"));
    const QVariantList sources = results.at(0).at(2).toList();
    // Each source is flattened into eight values, so two sources make 16 and the second one starts
    // at index 8. A receiver reads by index, which makes the order part of the interface.
    ASSERT_EQ(sources.size(), 16);
    EXPECT_EQ(sources.at(0).toString(), QStringLiteral("VideoSource_1"));
    EXPECT_EQ(sources.at(2).toInt(), 1920);
    EXPECT_EQ(sources.at(8).toString(), QStringLiteral("VideoSource_2"));
    EXPECT_EQ(sources.at(15).toDouble(), 0.0);

    EXPECT_EQ(results.at(1).at(1).toString(), QStringLiteral("getImageSetting"));
    const QVariantList setting = results.at(1).at(2).toList();
    // The four current values come first, from brightness 40 to sharpness 43. Then follow four
    // pairs of minimum and maximum in the same order, from 1 and 100 for brightness to 4 and 103
    // for sharpness.
    const QList<double> expected{40, 41, 42, 43, 1, 100, 2, 101, 3, 102, 4, 103};
    ASSERT_EQ(setting.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(setting.at(i).toDouble(), expected.at(i)) << i;

    const auto received = server.received();
    // With no result signal for this command, the request body has to show that the arguments kept
    // their order: 11, the first, as brightness and 14, the last, as sharpness.
    const auto set = std::find_if(received.begin(), received.end(),
                                  [](const FakeOnvifReceived &r) { return r.action == "SetImagingSettings"; });
    ASSERT_NE(set, received.end());
    EXPECT_NE(set->body.find("<Brightness xmlns=\"http://www.onvif.org/ver10/schema\">11</Brightness>"),
              std::string::npos);
    EXPECT_NE(set->body.find(">14</Sharpness>"), std::string::npos);

    ASSERT_EQ(images.count(), 1);
    EXPECT_EQ(images.at(0).at(0).toString(), deviceUrl());
}

TEST_F(CommandQueueFixture, ImageSettingOfADeadDeviceGivesTheDefaults)
{
    // A camera that answers every request with a fault.
    server.stop();
    FakeOnvifServer silent;
    ASSERT_TRUE(silent.start());
    OnvifDeviceData dead = data();
    dead.onvifAddr = qs(silent.url(kServicesDevicePath));
    QSignalSpy results(&queue, &OnvifThread::receiveResult);
    queue.append(dead, QStringLiteral("getServices"));
    queue.append(dead, QStringLiteral("getImageSetting"), QVariantList{QStringLiteral("VideoSource_1")});
    queue.append(dead, QStringLiteral("getVideoSources"));
    drain();
    // The failed getServices stays silent, but both later commands still report, so a receiver
    // waiting for them gets an answer.
    ASSERT_EQ(results.count(), 2);
    const QVariantList setting = results.at(0).at(2).toList();
    // The list keeps its twelve places when nothing could be read: four zeros, then four ranges
    // from 0 to 255.
    const QList<double> expected{0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_EQ(setting.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(setting.at(i).toDouble(), expected.at(i)) << i;
    EXPECT_TRUE(results.at(1).at(2).toList().isEmpty());
}

TEST_F(CommandQueueFixture, RemoveDropsTheCommandsStillQueuedForTheDevice)
{
    QSignalSpy results(&queue, &OnvifThread::receiveResult);
    queue.append(data(), QStringLiteral("getServices"));
    // The device has to know its media address here. Otherwise a getVideoSources that outlived the
    // remove would send nothing, and the request count below would prove nothing.
    queue.work();
    ASSERT_EQ(queue.devices().size(), 1);
    server.clearReceived();

    queue.append(data(), QStringLiteral("remove"));
    queue.append(data(), QStringLiteral("getVideoSources"));
    queue.append(data(), QStringLiteral("systemReboot"));
    queue.work(); // remove
    // One `work` emptied all three places: the remove itself and the two commands behind it.
    EXPECT_EQ(queue.pendingCount(), 0);
    EXPECT_TRUE(queue.devices().isEmpty());
    EXPECT_EQ(server.receivedCount(), 0u);
    EXPECT_EQ(results.count(), 0);

    // A command queued after the removal ran gets a new device.
    queue.append(data(), QStringLiteral("systemReboot"));
    drain();
    EXPECT_EQ(queue.devices().size(), 1);
    // systemReboot goes to the device address, so the new device can send it without a getServices
    // first.
    ASSERT_EQ(server.receivedCount(), 1u);
    EXPECT_EQ(server.received()[0].action, "SystemReboot");
}

TEST_F(CommandQueueFixture, ThePollingThreadRunsTheCommandsInTheQueuesThread)
{
    QSignalSpy results(&queue, &OnvifThread::receiveResult);
    queue.start();
    queue.append(data(), QStringLiteral("getServices"));
    queue.append(data(), QStringLiteral("getVideoSources"));
    // The commands run in this thread through its event loop, so the wait has to process events;
    // sleeping alone would leave both queued. The 20 seconds are only an upper limit.
    EXPECT_TRUE(processEventsUntil([&] { return results.count() == 1; }, 20000));
    EXPECT_EQ(results.at(0).at(2).toList().size(), 16);
    // The order matters: `wait` returns only once the thread has ended, and `stop` is what makes
    // it end.
    queue.stop();
    queue.wait();
    // A QObject belongs to the thread that created it, so this shows that the polling thread did
    // not create the device.
    EXPECT_EQ(queue.devices().first()->thread(), QThread::currentThread());
}

// A `work` that reaches the queue's thread while a command waits for its
// answer (in the command's own event loop) runs nothing: a "remove" behind
// the waiting command must not delete the device under it.
TEST_F(CommandQueueFixture, AWorkArrivingDuringACommandsWaitRunsNothing)
{
    queue.append(data(), QStringLiteral("getServices"));
    queue.work();
    ASSERT_EQ(queue.devices().size(), 1);
    // The answer takes 400 ms, which leaves ample room for the timer at 50 ms to fire while the
    // command still waits.
    server.setHandler("GetVideoSources", [](const FakeOnvifReceived &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        FakeOnvifAnswer answer;
        answer.body = servicesGetVideoSources();
        return answer;
    });
    QSignalSpy results(&queue, &OnvifThread::receiveResult);
    queue.append(data(), QStringLiteral("getVideoSources"));
    queue.append(data(), QStringLiteral("remove"));
    // Starting at -1 tells a timer that never fired from a real count of 0.
    int devicesAfterInnerWork = -1;
    int pendingAfterInnerWork = -1;
    // The lambda writes to local variables by reference, so it has to run before this test
    // returns; it does so inside the `work` call below.
    QTimer::singleShot(50, &queue, [&] {
        queue.work();
        devicesAfterInnerWork = queue.devices().size();
        pendingAfterInnerWork = queue.pendingCount();
    });
    queue.work(); // getVideoSources; the timer fires while it waits
    ASSERT_EQ(devicesAfterInnerWork, 1) << "the inner work ran the remove";
    // The one command left is the remove. The running command had already been taken off the
    // queue, and the inner `work` took nothing.
    EXPECT_EQ(pendingAfterInnerWork, 1);
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results.at(0).at(2).toList().size(), 16);
    // Once the outer command is done, the same remove runs normally.
    drain();
    EXPECT_TRUE(queue.devices().isEmpty());
}
