// Date and time and network settings of the ONVIF device-management client.
#include <QDateTime>

#include "ops_test_support.h"

using namespace ops_test;
using namespace quillet::test;

// Gives the fake camera prepared answers and checks what one client reads from them and which
// request bodies it sends. The client keeps the time zone from a complete getDateTime answer, and
// a later setDateTime with NTP sends it back, so the order of those calls matters. Network
// settings go out as several requests, but only after their fields have been checked.
TEST_F(OpsFixture, GetDateTimeAddsEightHoursUnlessTheZoneIsGmtMinus08)
{
    struct Case {
        const char *tz;
        int day, hour;
        QString expected;
    };
    // Hour 20 plus 8 is 28, which becomes 04 on the next day, while hour 3 becomes 11 on the same
    // day. 31 May at 23 rolls over into 1 June at 07. The offset named by the zone is not used:
    // UTC0 gets the eight hours too.
    const Case cases[] = {
        {"CST-8", 1, 20, QStringLiteral("2024-05-02 04:04:05 CST-8")},
        {"CST-8", 1, 3, QStringLiteral("2024-05-01 11:04:05 CST-8")},
        {"GMT-08:00", 1, 20, QStringLiteral("2024-05-01 20:04:05 GMT-08:00")},
        {"UTC0", 31, 23, QStringLiteral("2024-06-01 07:04:05 UTC0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tz);
        server.addAnswer("GetSystemDateAndTime", servicesGetSystemDateAndTime(c.tz, 2024, 5, c.day, c.hour, 4, 5));
        EXPECT_EQ(device->getDateTime(), c.expected);
        EXPECT_EQ(device->currentTimeZone(), qs(c.tz));
    }
}

TEST_F(OpsFixture, GetDateTimeWithAMissingElementReturnsTheGenericResult)
{
    std::string answer = servicesGetSystemDateAndTime("GMT-08", 2024, 5, 1, 20, 4, 5);
    // The answer holds two minute elements, and both have to go so that none is left to be found.
    // Each must be present, because erase throws when find returns npos.
    for (const std::string minute : {"<tt:Minute>4</tt:Minute>", "<tt:Minute>9</tt:Minute>"})
        answer.erase(answer.find(minute), minute.size());
    server.addAnswer("GetSystemDateAndTime", answer);
    // The fallback joins the elements it found as key and value. Its hour is the raw 20, without
    // the eight hours added.
    EXPECT_EQ(device->getDateTime(),
              QStringLiteral("tt:Year:2024  tt:Month:5  tt:Day:1  tt:Hour:20  tt:Second:5  tt:TZ:GMT-08"));
    // An incomplete answer does not change the stored zone, although GMT-08 was in it.
    EXPECT_EQ(device->currentTimeZone(), QStringLiteral("CST-8"));
}

TEST_F(OpsFixture, SetDateTimeSendsCst8ManuallyAndTheReadZoneWithNtp)
{
    const QDateTime when(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // A stored zone other than CST-8 is needed to tell the two requests below apart.
    server.addAnswer("GetSystemDateAndTime", servicesGetSystemDateAndTime("GMT-08", 2024, 5, 1, 20, 4, 5));
    device->getDateTime();
    server.clearReceived();

    EXPECT_TRUE(device->setDateTime(when));
    EXPECT_TRUE(device->setDateTime(when, true));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    const std::string &manual = received[0].body;
    EXPECT_NE(manual.find("<DateTimeType>Manual</DateTimeType>"), std::string::npos);
    // The manual request ignores the zone just read.
    EXPECT_NE(manual.find(">CST-8</TZ>"), std::string::npos);
    // The time goes out as given, so hour 5 stays 5: the shift made on reading has no counterpart
    // here. Numbers carry no leading zero.
    for (const char *field : {"<Year>2024</Year>", "<Month>3</Month>", "<Day>4</Day>", "<Hour>5</Hour>",
                              "<Minute>6</Minute>", "<Second>7</Second>"})
        EXPECT_NE(manual.find(field), std::string::npos) << field;
    const std::string &ntp = received[1].body;
    EXPECT_NE(ntp.find("<DateTimeType>NTP</DateTimeType>"), std::string::npos);
    EXPECT_NE(ntp.find(">GMT-08</TZ>"), std::string::npos);
    EXPECT_EQ(ntp.find("UTCDateTime"), std::string::npos);

    // An invalid date is refused before anything is sent, so the count stays at 2.
    EXPECT_FALSE(device->setDateTime(QDateTime()));
    EXPECT_EQ(server.receivedCount(), 2u);
}

TEST_F(OpsFixture, SetNetConfigWithAnEmptyFieldSendsNothing)
{
    // Each round blanks one field of a fresh config. The defaults alone are accepted, so the
    // refusal comes from the blanked field.
    for (QString OnvifNetConfig::*field :
         {&OnvifNetConfig::mask, &OnvifNetConfig::hostName, &OnvifNetConfig::ip, &OnvifNetConfig::gateway}) {
        OnvifNetConfig config;
        config.*field = QString();
        EXPECT_FALSE(device->setNetConfig(config));
    }
    EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(OpsFixture, SetNetConfigSendsEscapedValuesAndTheMaskAsPrefix)
{
    OnvifNetConfig config;
    config.hostName = QStringLiteral("cam<1>&\"x\"");
    config.ip = QStringLiteral("192.168.7.9");
    config.mask = QStringLiteral("255.255.255.128");
    // The value tries to close its own element and open another; escaped, it must stay plain text
    // inside InterfaceToken.
    config.interfaceName = QStringLiteral("eth0</InterfaceToken><Evil/>");
    EXPECT_TRUE(device->setNetConfig(config));
    const auto received = server.received();
    // The order is host name, gateway, DNS, interfaces, which is why index 0 holds the name and
    // index 3 the address.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_NE(received[0].body.find("<Name>cam&lt;1&gt;&amp;&quot;x&quot;</Name>"), std::string::npos);
    const std::string &iface = received[3].body;
    EXPECT_NE(iface.find("<InterfaceToken>eth0&lt;/InterfaceToken&gt;&lt;Evil/&gt;</InterfaceToken>"),
              std::string::npos);
    EXPECT_EQ(iface.find("<Evil/>"), std::string::npos);
    EXPECT_NE(iface.find("<Address>192.168.7.9</Address>"), std::string::npos);
    EXPECT_NE(iface.find("<PrefixLength>25</PrefixLength>"), std::string::npos);
}

TEST_F(OpsFixture, GetNetConfigTakesDnsDhcpFromTheSecondItemFound)
{
    // The empty string leaves out the search domain, which makes the DHCP flag the second item.
    server.addAnswer("GetDNS", servicesGetDns("10.1.1.1", std::string(), false));
    EXPECT_EQ(device->getNetConfig().dnsDhcp, QStringLiteral("false"));
    // With a search domain the second item is the domain.
    server.addAnswer("GetDNS", servicesGetDns("10.1.1.1", "corp.example", false));
    const OnvifNetConfig config = device->getNetConfig();
    EXPECT_EQ(config.dns, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(config.dnsDhcp, QStringLiteral("corp.example"));
}
