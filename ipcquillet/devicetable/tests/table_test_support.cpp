/*
 * Builds fake cameras for tests and puts process-wide state back afterwards. A camera description
 * becomes a search record inside a fake device; the fixture keeps the fake while the caller gets
 * the handle made from it. Tests later change a camera by serial number, through the kept fake
 * rather than the handle.
 */
#include "table_test_support.h"

#include "device_registry.h"
#include "setup_config.h"

void TableTest::SetUp()
{
    DeviceRegistry::clearForTest();
    // Both settings are saved before the test body can change them. Only showFullModel is also
    // forced to a known start value.
    savedShowFullModel_ = SetupConfig::showFullModel;
    savedVideoQualityHigh_ = SetupConfig::videoQualityHigh;
    SetupConfig::showFullModel = 0;
}

void TableTest::TearDown()
{
    DeviceRegistry::clearForTest();
    SetupConfig::showFullModel = savedShowFullModel_;
    SetupConfig::videoQualityHigh = savedVideoQualityHigh_;
}

QSharedPointer<KNetDevice> TableTest::makeCamera(const TableCamera &camera)
{
    // RTSP streams: the display status is the connection status as set.
    auto fake = QSharedPointer<FakeNetDevice>::create(TransportRtsp, 1, 2);
    // Starts from the fake's own record, so fields not set below keep what the fake gave them.
    KDevSrchUserData record = fake->getUserData();
    camwire::setFieldText(record.SerialNo, camera.sn.toUtf8().constData());
    camwire::setFieldText(record.Address, camera.ip.toUtf8().constData());
    camwire::setFieldText(record.DeviceModel, camera.model.toUtf8().constData());
    camwire::setFieldText(record.CloudID, camera.cloudId.toUtf8().constData());
    camwire::setFieldText(record.P2PQRCode, camera.qrCode.toUtf8().constData());
    camwire::setFieldText(record.SoftwareVersion, "V1.2.3");
    camwire::setFieldText(record.MAC, "00:11:22:33:44:55");
    fake->setUserData(record);
    fake->setConnectStatus(camera.status);
    // Kept with its concrete type, because the returned handle exposes only KNetDevice.
    fakes_.append(fake);
    return FakeNetDevice::makeHandle(fake);
}

QSharedPointer<KNetDevice> TableTest::addCamera(const TableCamera &camera)
{
    QSharedPointer<KNetDevice> device = makeCamera(camera);
    DeviceRegistry::insert(camera.sn, device);
    return device;
}

QSharedPointer<FakeNetDevice> TableTest::fakeOf(const QString &sn) const
{
    // Searches from the newest, so when two cameras were made with one serial number the later one
    // is found. An unknown serial number gives a null pointer.
    for (int i = fakes_.size() - 1; i >= 0; --i) {
        if (fakes_.at(i)->serialNumber() == sn)
            return fakes_.at(i);
    }
    return {};
}

void TableTest::editRecord(const QString &sn, const std::function<void(KDevSrchUserData &)> &edit)
{
    QSharedPointer<FakeNetDevice> fake = fakeOf(sn);
    // A fatal assertion leaves only this helper; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_FALSE(fake.isNull()) << qPrintable(sn);
    // The edit works on a local record, which reaches the fake only through setUserData.
    KDevSrchUserData record = fake->getUserData();
    edit(record);
    fake->setUserData(record);
}

void TableTest::setStatus(const QString &sn, KChannelStatus status)
{
    QSharedPointer<FakeNetDevice> fake = fakeOf(sn);
    ASSERT_FALSE(fake.isNull()) << qPrintable(sn);
    fake->setConnectStatus(status);
}
