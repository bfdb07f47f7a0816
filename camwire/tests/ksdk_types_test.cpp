/*
 * Pins down the plain data the SDK passes around: the defaults of a search record, the cutting and
 * measuring of its fixed-size text fields, and the numbers of the enums. A filled record is also
 * sent through QMetaType, QVariant and a queued signal, and compared byte for byte at the far end.
 * The tests that look up a type by name or queue a record call registerSdkMetaTypes first, since
 * both depend on the registration.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QVariant>

#include "search_record_receiver.h"

#include "ksdk_records.h"
#include "ksdk_types.h"

TEST(KDevSrchUserData, DefaultRecord)
{
    const KDevSrchUserData d;
    EXPECT_EQ(d.DeviceType, 0xA0000001u);
    EXPECT_EQ(d.RTSPPort, 554);
    EXPECT_EQ(d.HTTPPort, 80);
    EXPECT_EQ(d.ChannelNum, 1);
    EXPECT_EQ(d.StreamNumPerChannel, 2);
    EXPECT_EQ(d.StreamCount, 2);
    EXPECT_EQ(d.NetProtocolSet, 55);
    EXPECT_EQ(d.MERPVersion, 65537);
    EXPECT_EQ(d.LensCount, 0);
    EXPECT_EQ(d.QWTEnable, 0);
    EXPECT_EQ(d.peerAddressLength, 0);
    EXPECT_EQ(d.SerialNo[0], '\0');
    for (uint8_t b : d.peerAddress)
        EXPECT_EQ(b, 0);
}

TEST(KDevSrchUserData, LongSerialNumberIsCut)
{
    KDevSrchUserData d;
    const char *forty = "0123456789012345678901234567890123456789";
    // Of the 40 characters 31 stay and a terminator follows them; without it the strlen below
    // would run on past the text.
    camwire::setFieldText(d.SerialNo, forty);
    EXPECT_EQ(std::strlen(d.SerialNo), 31u);
    EXPECT_EQ(std::memcmp(d.SerialNo, forty, 31), 0);
}

TEST(KDevSrchUserData, FieldLengthStopsAtFieldEnd)
{
    KDevSrchUserData d;
    std::memset(d.MAC, 'A', sizeof d.MAC); // no terminator
    // With all bytes in use the length is the field size itself, where a plain strlen would read
    // past the array.
    EXPECT_EQ(camwire::fieldTextLength(d.MAC), sizeof d.MAC);
}

TEST(KDevSrchUserData, TravelsThroughMetaTypeAsExactBytes)
{
    camwire::registerSdkMetaTypes();
    const int id = QMetaType::type("KDevSrchUserData");
    ASSERT_NE(id, QMetaType::UnknownType);

    KDevSrchUserData d;
    camwire::setFieldText(d.SerialNo, "SN-1");
    // The values run 1, 4, 7 and so on, so a shifted or shortened copy differs from its source,
    // which equal bytes would hide.
    for (std::size_t i = 0; i < sizeof d.peerAddress; ++i)
        d.peerAddress[i] = static_cast<uint8_t>(i * 3 + 1);
    d.peerAddressLength = 64;
    d.seenTick = 0x1122334455667788ull;

    void *copy = QMetaType::create(id, &d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, &d, sizeof d), 0);
    QMetaType::destroy(id, copy);

    const QVariant v = QVariant::fromValue(d);
    const KDevSrchUserData back = v.value<KDevSrchUserData>();
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
}

TEST(KDevSrchUserData, QueuedSignalDeliversAnExactCopy)
{
    camwire::registerSdkMetaTypes();
    int argc = 1;
    char name[] = "camwire_sdk_test";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> own;
    // Qt allows one application object per process, so one is made here only if none exists yet.
    if (QCoreApplication::instance() == nullptr)
        own = std::make_unique<QCoreApplication>(argc, argv);

    SearchRecordSender sender;
    SearchRecordReceiver receiver;
    QObject::connect(&sender, &SearchRecordSender::deviceSearched, &receiver, &SearchRecordReceiver::onDeviceSearched,
                     Qt::QueuedConnection);
    KDevSrchUserData d;
    camwire::setFieldText(d.SerialNo, "SN-QUEUED");
    for (std::size_t i = 0; i < sizeof d.peerAddress; ++i)
        d.peerAddress[i] = static_cast<uint8_t>(255 - i);
    d.peerAddressLength = 32;
    emit sender.deviceSearched(d);
    // Still zero, because a queued slot runs only once the receiver's thread processes its events;
    // a direct call would have counted already.
    EXPECT_EQ(receiver.count, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.count, 1);
    EXPECT_EQ(std::memcmp(&receiver.received, &d, sizeof d), 0);
}

TEST(SdkEnums, FixedNumbers)
{
    EXPECT_EQ(RetSuccess, 0);
    EXPECT_EQ(RetBuildFailed, 9);
    EXPECT_EQ(RetParseFailed, 10);
    EXPECT_EQ(RetEndOfStream, 18);
    EXPECT_EQ(sizeof(KChannelStatus), 2u);
    EXPECT_EQ(ChannelNoProtocol, 15);
    EXPECT_EQ(ChannelCannotStart, 17);
    EXPECT_EQ(AVCodecG711U, 34);
    camwire::registerSdkMetaTypes();
    for (const char *name : {"KRetError", "KChannelStatus", "KNetPara", "KOSDPara", "VodSdp", "KVideoFrame"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
}
