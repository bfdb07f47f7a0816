// Shared ONVIF text functions: mask/prefix conversions, IPv4 patterns,
// template filling and the probe templates.
#include <gtest/gtest.h>

#include <QDomDocument>

#include "onvif_test_app.h"
#include "onvif_text.h"

namespace
{

// Plain values go in and results are compared directly, with no server and no device. Each
// direction of the mask conversion has its own table and parameterised test, and a later loop
// joins both directions. The other tests pin down which text the helpers change and which they
// must leave as it is. Only the two probe template tests create the Qt application first.
struct MaskCase {
    const char *mask;
    int prefix;
};

class MaskToPrefix : public testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskToPrefix, CountsLeadingOnes)
{
    EXPECT_EQ(maskToPrefix(QString::fromLatin1(GetParam().mask)), GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(Table, MaskToPrefix,
                         testing::Values(MaskCase{"255.255.255.255", 32}, MaskCase{"255.255.255.0", 24},
                                         MaskCase{"255.255.0.0", 16}, MaskCase{"255.0.0.0", 8},
                                         MaskCase{"255.255.255.128", 25}, MaskCase{"255.255.254.0", 23},
                                         MaskCase{"128.0.0.0", 1}, MaskCase{"0.0.0.0", 0}, MaskCase{"127.255.255.0", 0},
                                         MaskCase{"255.255.255", 0}, MaskCase{"255.255.255.0.0", 0}, MaskCase{"", 0},
                                         MaskCase{"255.x.0.0", 0}, MaskCase{"255.256.0.0", 0}));

struct PrefixCase {
    int prefix;
    const char *mask;
};

class PrefixToMask : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(PrefixToMask, WritesDottedMask)
{
    EXPECT_EQ(prefixToMask(GetParam().prefix).toStdString(), GetParam().mask);
}

// Prefixes outside 0 to 32 are clamped: 40 gives the full mask and -3 gives 0.0.0.0. A prefix of
// 25 is three full octets plus the top bit of the fourth, hence 128.
INSTANTIATE_TEST_SUITE_P(Table, PrefixToMask,
                         testing::Values(PrefixCase{8, "255.0.0.0"}, PrefixCase{16, "255.255.0.0"},
                                         PrefixCase{24, "255.255.255.0"}, PrefixCase{32, "255.255.255.255"},
                                         PrefixCase{40, "255.255.255.255"}, PrefixCase{25, "255.255.255.128"},
                                         PrefixCase{23, "255.255.254.0"}, PrefixCase{1, "128.0.0.0"},
                                         PrefixCase{0, "0.0.0.0"}, PrefixCase{-3, "0.0.0.0"}));

TEST(OnvifText, MaskAndPrefixRoundTrip)
{
    // Both ends belong in the loop: prefix 0 is where a 32-bit shift by 32, undefined in C++,
    // would show.
    for (int prefix = 0; prefix <= 32; ++prefix)
        EXPECT_EQ(maskToPrefix(prefixToMask(prefix)), prefix) << prefix;
}

TEST(OnvifText, Ipv4Patterns)
{
    EXPECT_TRUE(isIPv4("192.168.1.20"));
    EXPECT_TRUE(isIPv4("0.0.0.0"));
    EXPECT_FALSE(isIPv4("256.1.1.1"));
    // isIPv4 has to match the whole string; findIPv4 is the one that picks an address out of
    // longer text.
    EXPECT_FALSE(isIPv4("http://192.168.1.20/onvif"));
    EXPECT_FALSE(isIPv4("1.2.3"));
    EXPECT_EQ(findIPv4("http://192.168.1.20:8080/onvif/device_service"), "192.168.1.20");
    // Without an IPv4 address the input comes back unchanged, so a non-empty result is no proof of
    // an address.
    EXPECT_EQ(findIPv4("http://[fe80::1]/onvif"), "http://[fe80::1]/onvif");
    EXPECT_EQ(findIPv4("a 10.0.0.1 b 10.0.0.2"), "10.0.0.1");
}

TEST(OnvifText, UuidHasNoBraces)
{
    const QString a = createUuid();
    // 32 hex digits and four hyphens; braces would make it 38.
    EXPECT_EQ(a.size(), 36);
    EXPECT_FALSE(a.contains('{'));
    EXPECT_NE(a, createUuid());
}

TEST(OnvifText, FillTemplateEscapesValuesButNotTheHeader)
{
    // Filling is one pass: the value put in for %3 itself contains "%3", which must not be filled
    // again. %4 has no value and stays.
    const QString text = fillTemplate("<a>%1</a><b>%2</b><c>%3</c><d>%4</d>", "<s:Header/>", {"x<y&\"z'", "%3 stays"});
    EXPECT_EQ(text, "<a><s:Header/></a><b>x&lt;y&amp;&quot;z&apos;</b><c>%3 stays</c><d>%4</d>");
}

TEST(OnvifText, FillTemplateLeavesOtherPercentSignsAlone)
{
    EXPECT_EQ(fillTemplate("100% %x %1%2", "H", {"V"}), "100% %x HV");
    EXPECT_EQ(fillTemplate("%12", "H", {}), "%12") << "a two-digit placeholder is not %1 followed by 2";
}

TEST(OnvifText, ProbeTemplatesAreXmlAndEndWithCrLf)
{
    ensureOnvifTestApp();
    for (int i = 1; i <= 4; ++i) {
        const QByteArray bytes = readTemplate(QStringLiteral(":/onvifsend/SearchDevice%1.xml").arg(i));
        ASSERT_FALSE(bytes.isEmpty()) << i;
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << i;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << i;
        // readTemplate returns the raw text, so the placeholder is still there for the caller to
        // fill.
        EXPECT_TRUE(bytes.contains("uuid:%1")) << i;
        QDomDocument document;
        EXPECT_TRUE(document.setContent(bytes, true)) << i;
    }
    EXPECT_TRUE(readTemplate(":/onvifsend/NoSuchTemplate.xml").isEmpty());
    // The header alone must not turn a missing template into a request.
    EXPECT_TRUE(loadRequest("NoSuchTemplate.xml", "H").isEmpty());
}

TEST(OnvifText, ProbeTemplatesAskForTheirTypes)
{
    ensureOnvifTestApp();
    const char *types[] = {"dn:NetworkVideoTransmitter", "tds:Device", "dp0:Device", "dp0:NetworkVideoDisplay"};
    for (int i = 1; i <= 4; ++i) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(readTemplate(QStringLiteral(":/onvifsend/SearchDevice%1.xml").arg(i)), true));
        // The lookup by namespace works only because setContent was told to process namespaces.
        const QDomNodeList list =
            document.elementsByTagNameNS("http://schemas.xmlsoap.org/ws/2005/04/discovery", "Types");
        ASSERT_EQ(list.count(), 1) << i;
        EXPECT_EQ(list.at(0).toElement().text(), types[i - 1]) << i;
    }
}

} // namespace
