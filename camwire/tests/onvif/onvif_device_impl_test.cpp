// The ONVIF device: RTSP addresses and the connection state it keeps.
#include <gtest/gtest.h>

#include "onvif_device_impl.h"

namespace
{

TEST(OnvifDeviceImpl, TwoRtspAddressesWhateverTheCounts)
{
    for (int channels : {1, 4}) {
        OnvifDeviceImpl device(channels, 3);
        device.setParam("192.168.1.64", 80);
        device.setUserName("admin");
        device.setPassword("");
        KDevSrchUserData record = device.getUserData();
        record.RTSPPort = 554;
        device.setUserData(record);
        const QStringList urls = device.getRtspUrls();
        ASSERT_EQ(urls.size(), 2);
        EXPECT_EQ(urls[0], "rtsp://admin:@192.168.1.64:554/media/chn/1?transportmode=unicast&profile=Profile_1");
        EXPECT_EQ(urls[1], "rtsp://admin:@192.168.1.64:554/media/chn/2?transportmode=unicast&profile=Profile_2");
    }
}

TEST(OnvifDeviceImpl, CredentialsArePercentEncoded)
{
    OnvifDeviceImpl device(1, 2);
    device.setParam("10.0.0.9", 80);
    device.setUserName("ad@min");
    device.setPassword("p:w/d@x");
    const QStringList urls = device.getRtspUrls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[0].startsWith("rtsp://ad%40min:p%3Aw%2Fd%40x@10.0.0.9:")) << urls[0].toStdString();
}

TEST(OnvifDeviceImpl, ConnectOnlyMarksTheState)
{
    OnvifDeviceImpl device(1, 2);
    EXPECT_TRUE(device.isConnectable());
    EXPECT_EQ(device.connect(5, 1), RetSuccess);
    EXPECT_EQ(device.getConnectStatus(), ChannelConnected);
    EXPECT_FALSE(device.isConnectable());
    device.disconnect();
    EXPECT_EQ(device.getConnectStatus(), ChannelDisconnected);
    EXPECT_TRUE(device.isConnectable());
}

TEST(OnvifDeviceImpl, OperationsThatReachNothingSayUnsupported)
{
    OnvifDeviceImpl device(1, 2);
    EXPECT_EQ(device.setHeartbeatParam(5, 3), RetSuccess);
    EXPECT_EQ(device.rebootDevice(0), RetUnsupported);
    EXPECT_EQ(device.setVideoEncoder(KVideoPara()), RetUnsupported);
    EXPECT_EQ(device.upgradeFirmware(QByteArray("x"), nullptr, 0), RetUnsupported);
    EXPECT_EQ(device.lanSetNetwork("", KNetPara()), RetUnsupported);
}

} // namespace
