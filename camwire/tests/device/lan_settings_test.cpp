// The LAN settings path without a camera: which library a request is for,
// refusals before anything is sent, build failures, and the log form of the
// bodies. Runs in the test's own network namespace, where neither library
// has a transport started.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../log_capture.h"
#include "kmessage_parse.h"
#include "knet_device.h"
#include "lan_log_mask.h"
#include "lan_test_support.h"

namespace
{

using lantest::FakeEncryptor;

TEST(LanFactoryTestMode, UdpRecordsWithoutAddressAreRefusedBeforeSending)
{
    struct Case {
        int source;
        const char *address;
        KRetError expected;
    };
    // With no transport started the libraries refuse, which shows as 11.
    const Case cases[] = {
        {SourceTavoBroadcast, "0.0.0.0", RetFailed},
        {SourceTavoMulticast, "", RetFailed},
        {SourceTavoBroadcast | 4, "", RetFailed},
        {SourceTavoBroadcast, "198.18.0.2", RetDeviceError},
        {SourceTavoRawEthernet, "0.0.0.0", RetDeviceError},
        {SourceLdrp, "", RetDeviceError},
        {0, "", RetDeviceError},
    };
    for (const Case &c : cases) {
        LogCapture log;
        KNetDevice device(CmdProtoTavo, 1, 2);
        KDevSrchUserData record;
        record.source = c.source;
        camwire::setFieldText(record.Address, c.address);
        device.setUserData(record);
        // Neither path needs a connection.
        EXPECT_EQ(device.getConnectStatus(), ChannelInit);
        EXPECT_EQ(device.lanSetFactoryTestMode(1), c.expected) << "source " << c.source << " " << c.address;
        // Both libraries' refusals return RetDeviceError, so the log text is what tells them
        // apart: "mc" for LDRP, "tv" for the others, including source 0.
        if (c.expected == RetFailed) {
            EXPECT_TRUE(log.contains(QStringLiteral("lan set factory test mode invalid [%1]").arg(c.address)));
        } else {
            EXPECT_TRUE(log.contains(c.source == SourceLdrp ? QStringLiteral("mc lan set factory test mode err ")
                                                            : QStringLiteral("tv lan set factory test mode err ")));
        }
    }
}

// The three blocks share one device and one record and depend on their order. The second reuses
// the LDRP source set in the first, and the third switches the source and hands the record over
// again. Each block has its own log capture, so lines from an earlier block cannot satisfy a later
// check.
TEST(LanSetNetwork, ResultsWithoutACamera)
{
    KNetPara para;
    para.ip = 0xC6120009;
    para.netmask = 0xFFFFFF00;

    // The device class is MERC throughout, yet the last block must still end in tavolink: the
    // record's source decides, not the class.
    KNetDevice device(CmdProtoMerc, 1, 2);
    device.setUserName(QStringLiteral("admin"));
    device.setPassword(QStringLiteral("s3cret"));
    KDevSrchUserData record;
    camwire::setFieldText(record.SerialNo, "SN0001");
    camwire::setFieldText(record.MAC, "00:11:22:33:44:55");

    {
        // The MERC body needs the password encrypted: without the encryptor
        // it cannot be built.
        LogCapture log;
        // The encryptor is set through a static function and so outlives any one device. Clearing
        // it here makes the result independent of what ran before.
        KMessageParse::setPasswordEncryptor(nullptr);
        record.source = SourceLdrp;
        device.setUserData(record);
        EXPECT_EQ(device.lanSetNetwork("", para), RetBuildFailed);
        EXPECT_TRUE(log.contains(QStringLiteral("lan build network 2 err ")));
    }
    {
        LogCapture log;
        // With an encryptor installed the body can be built, so the result moves on from
        // RetBuildFailed to RetDeviceError, the library's refusal without a transport.
        FakeEncryptor encryptor;
        EXPECT_EQ(device.lanSetNetwork("", para), RetDeviceError);
        EXPECT_TRUE(log.contains(QStringLiteral("mc lan set eth err ")));
        // Exactly one logged body is required, so the checks on lines[0] cover everything that was
        // printed. The user name stays readable, while the encrypted password and its key are
        // masked just like a plain password.
        const QStringList lines = log.all().filter(QStringLiteral("set eth msg:"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\"Username\":\"admin\""))) << qPrintable(lines[0]);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\"Password\":\"******\""))) << qPrintable(lines[0]);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\"EncryptKey\":\"******\""))) << qPrintable(lines[0]);
        EXPECT_FALSE(lines[0].contains(QString::fromLatin1(FakeEncryptor::cipherOf("s3cret").c_str())));
        EXPECT_FALSE(lines[0].contains(QString::fromLatin1(FakeEncryptor::kKey)));
        EXPECT_FALSE(lines[0].contains(QStringLiteral("s3cret")));
    }
    {
        // Every other source goes through tavolink, with a body without
        // credentials.
        LogCapture log;
        record.source = SourceTavoRawEthernet;
        device.setUserData(record);
        EXPECT_EQ(device.lanSetNetwork("", para), RetDeviceError);
        EXPECT_TRUE(log.contains(QStringLiteral("tv lan set eth err ")));
        const QStringList lines = log.all().filter(QStringLiteral("tv set eth msg:"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("SN0001")));
        EXPECT_FALSE(lines[0].contains(QStringLiteral("Password"), Qt::CaseInsensitive));
        EXPECT_FALSE(lines[0].contains(QStringLiteral("admin")));
    }
}

// The length is taken from the record, so it may be negative, zero or as large as the greatest
// int. Each value must still end in the library's ordinary refusal.
TEST(LanSetNetwork, AddressRecordLengthFromTheRecordIsBounded)
{
    for (int length : {-5, 0, 64, 128, 1000, 0x7fffffff}) {
        KNetDevice device(CmdProtoTavo, 1, 2);
        KDevSrchUserData record;
        record.source = SourceTavoRawEthernet;
        std::memset(record.peerAddress, 0x11, sizeof record.peerAddress);
        record.peerAddressLength = length;
        device.setUserData(record);
        EXPECT_EQ(device.lanSetFactoryTestMode(0), RetDeviceError) << length;
    }
}

// The rows show that key names match in any case, that arrays are walked, and that a masked value
// becomes a string even if it was a number. Text that is not JSON is replaced by its length: "not
// json Password=abc" has 21 bytes.
TEST(LanLogMask, SecretValuesAreMaskedAtAnyDepth)
{
    struct Case {
        const char *body;
        const char *expected;
    };
    const Case cases[] = {
        {R"({"network":{"Username":"admin","Password":"abc","EncryptKey":"k"}})",
         R"({"network":{"Username":"admin","Password":"******","EncryptKey":"******"}})"},
        {R"({"password":"x","list":[{"PASSWORD":1}],"Other":"y"})",
         R"({"password":"******","list":[{"PASSWORD":"******"}],"Other":"y"})"},
        {R"({"DHCP":0})", R"({"DHCP":0})"},
        {"not json Password=abc", "<body of 21 bytes not shown>"},
    };
    for (const Case &c : cases) {
        const int length = static_cast<int>(std::strlen(c.body));
        EXPECT_EQ(camwire::maskSecretsForLog(c.body, length), QString::fromLatin1(c.expected)) << c.body;
    }
    EXPECT_EQ(camwire::maskSecretsForLog(nullptr, 0), QStringLiteral("<body of 0 bytes not shown>"));

    // A secret nested deeper than the mask walks is not printed in clear.
    std::string deep = R"({"Password":"top")";
    // Opens 40 objects inside the outer one, which is why 41 closing braces follow. The inner
    // password sits at level 41, and it may be masked or left out, but not printed.
    for (int i = 0; i < 40; ++i)
        deep += R"(,"a":{"x":0)";
    deep += R"(,"Password":"hidden")";
    deep += std::string(41, '}');
    const QString masked = camwire::maskSecretsForLog(deep.c_str(), static_cast<int>(deep.size()));
    EXPECT_FALSE(masked.contains(QStringLiteral("hidden"))) << qPrintable(masked);
    EXPECT_FALSE(masked.contains(QStringLiteral("top"))) << qPrintable(masked);
}

} // namespace
