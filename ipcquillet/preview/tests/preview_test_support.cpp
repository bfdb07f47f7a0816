/*
 * Builds the fake side of the preview tests. SetUp empties the registry, saves three settings and
 * checks the clip; addCamera then creates a fake device and keeps a reference to it, through which
 * feed finds it by serial number and pushes clip frames into it. TearDown empties the registry
 * again and puts the settings back.
 */
#include "preview_test_support.h"

#include <QTemporaryDir>

#include "device_registry.h"
#include "setup_config.h"

const std::vector<ClipFrame> &testClip()
{
    // Filled on the first call and kept for the whole run, so a clip that could not be made stays
    // empty and fails each later SetUp as well.
    static const std::vector<ClipFrame> frames = []() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pattern.264"));
        if (!makeVideoClip(path, 320, 240, 2.0, 25))
            return std::vector<ClipFrame>();
        return splitAnnexB(readFileBytes(path), false);
    }();
    return frames;
}

CommandRecorder::CommandRecorder()
{
    connect(&hub, &IPCEvent::sig_sendCommand2, this,
            [this](SetupCommand cmd, const QVariant &arg1, const QVariant &arg2, const QVariant &) {
                sent.push_back({cmd, arg1, arg2});
            });
}

void PreviewTest::SetUp()
{
    DeviceRegistry::clearForTest();
    savedLostTimeout_ = SetupConfig::videoLostTimeout;
    savedStartStream_ = SetupConfig::startStream.load();
    savedVideoQualityHigh_ = SetupConfig::videoQualityHigh;
    SetupConfig::startStream = 0;
    // Checked last because gtest runs TearDown even after a fatal failure here, and TearDown
    // writes back the saved values.
    ASSERT_FALSE(testClip().empty()) << "ffmpeg could not make the test clip";
}

void PreviewTest::TearDown()
{
    DeviceRegistry::clearForTest();
    SetupConfig::videoLostTimeout = savedLostTimeout_;
    SetupConfig::startStream = savedStartStream_;
    SetupConfig::videoQualityHigh = savedVideoQualityHigh_;
}

QSharedPointer<KNetDevice> PreviewTest::addCamera(const QString &sn, int channels, bool registered)
{
    auto fake = QSharedPointer<FakeNetDevice>::create(TransportTavo, channels, 2);
    KDevSrchUserData record = fake->getUserData();
    camwire::setFieldText(record.SerialNo, sn.toUtf8().constData());
    camwire::setFieldText(record.Address, "198.18.0.11");
    camwire::setFieldText(record.DeviceModel, "IPC-100");
    camwire::setFieldText(record.SoftwareVersion, "V1.2.3");
    fake->setUserData(record);
    fake->setConnected(true);
    fakes_.append(qMakePair(sn, fake));
    QSharedPointer<KNetDevice> device = FakeNetDevice::makeHandle(fake);
    if (registered)
        DeviceRegistry::insert(sn, device);
    return device;
}

// When a serial was added twice, the earlier fake is returned.
QSharedPointer<FakeNetDevice> PreviewTest::fakeOf(const QString &sn) const
{
    for (const auto &entry : fakes_)
        if (entry.first == sn)
            return entry.second;
    return {};
}

void PreviewTest::feed(const QString &sn, std::size_t first, std::size_t last)
{
    // sn must belong to an earlier addCamera call; fakeOf returns null for others.
    const QSharedPointer<FakeNetDevice> fake = fakeOf(sn);
    const std::vector<ClipFrame> &clip = testClip();
    const int channels = fake->getChannelCount();
    // The last argument steps by 40 per frame, matching 25 frames a second: feed(sn, 0, 5) passes
    // 0, 40, 80, 120 and 160.
    for (std::size_t i = first; i < last && i < clip.size(); ++i)
        for (int channel = 0; channel < channels; ++channel)
            fake->feedVideo(channel, 0, clip[i].data, clip[i].key, 0, 320, 240, 40 * i);
}
