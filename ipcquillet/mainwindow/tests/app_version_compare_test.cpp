// Reading and comparing version texts of the update notice.
#include <gtest/gtest.h>

#include "app_version_compare.h"

TEST(AppVersionCompare, ParseTable)
{
    const struct {
        const char *text;
        AppVersionNumbers expected;
    } cases[] = {
        {"V2.1.0.0", {2, 1, 0, 0}},
        {"v2.0.9.9", {2, 0, 9, 9}},
        {"V3", {3, 0, 0, 0}},
        {"V1.2.x.4", {1, 2, 0, 0}},
        {"2.1.0.0", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"V99999999999.1.1.1", {2147483647, 1, 1, 1}},
        {"V 4. 5.6.7", {4, 5, 6, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseAppVersion(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(AppVersionCompare, NewerTable)
{
    const struct {
        const char *received;
        bool newer;
    } cases[] = {
        {"v2.0.9.9", false}, {"V2.1.0.1", true}, {"V3.0.0.0", true},    {"V2.1.0.0", false},
        {"2.9.9.9", false},  {"V2.1", false},    {"V2.1.0.0.7", false}, {"garbage", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(isNewerAppVersion(QString::fromLatin1(c.received), QStringLiteral("V2.1.0.0")), c.newer);
    }
}
