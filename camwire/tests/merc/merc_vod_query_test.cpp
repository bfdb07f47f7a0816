// Record searches of a MERC device against the fake device's recordings:
// paged day answers, month answers, nothing recorded, searches whose answer
// stops early or never comes.

#include <string>
#include <vector>

#include "merc_device_fixture.h"

using namespace merc_device_test;

namespace
{

// 25 one-minute fragments of 2024-01-05 from 08:00 on.
FakeMercDevice::Recordings recordings(int pageLimit = -1)
{
    FakeMercDevice::Recordings r;
    for (int i = 0; i < 25; ++i) {
        char begin[32];
        char end[32];
        std::snprintf(begin, sizeof begin, "20240105T08%02d00", i);
        std::snprintf(end, sizeof end, "20240105T08%02d30", i);
        r.fragments.emplace_back(begin, end);
    }
    r.pageLimit = pageLimit;
    r.monthDays = 0x15;
    return r;
}

VodQueryDay dayQuery(uint32_t id)
{
    VodQueryDay q;
    q.requestId = id;
    q.beginTime = QDateTime(QDate(2024, 1, 5), QTime(0, 0), Qt::UTC);
    q.endTime = QDateTime(QDate(2024, 1, 5), QTime(23, 59, 59), Qt::UTC);
    q.pageSize = 10;
    return q;
}

VodQueryMonth monthQuery(uint32_t id)
{
    VodQueryMonth q;
    q.requestId = id;
    q.year = 2024;
    q.month = 1;
    return q;
}

} // namespace

TEST_F(MercDeviceTest, DaySearchCollectsEveryPageInOrder)
{
    fake_->setRecordings(0, recordings());
    connectDevice();
    QList<VodFragment> fragments;
    // Far longer than the answer needs: the call returns with the third page.
    ASSERT_EQ(device_.vodQueryDay(0, dayQuery(41), fragments, 20000), RetSuccess);
    ASSERT_EQ(fragments.size(), 25);
    const qint64 first = QDateTime(QDate(2024, 1, 5), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    for (int i = 0; i < fragments.size(); ++i) {
        EXPECT_EQ(fragments[i].begin, first + 60 * i) << i;
        EXPECT_EQ(fragments[i].end, first + 60 * i + 30) << i;
    }
    FakeMercDevice::Received got;
    ASSERT_TRUE(lastRequest(wire::CmdVodQuery, got));
    EXPECT_EQ(got.arg1, 41) << "the request id travels with the search";
}

TEST_F(MercDeviceTest, DaySearchWhosePagesStopEarlyGivesWhatArrived)
{
    fake_->setRecordings(0, recordings(2));
    connectDevice();
    QList<VodFragment> fragments;
    EXPECT_EQ(device_.vodQueryDay(0, dayQuery(42), fragments, 300), RetSuccess);
    EXPECT_EQ(fragments.size(), 20);
}

TEST_F(MercDeviceTest, MonthSearch)
{
    fake_->setRecordings(0, recordings());
    connectDevice();
    int days = -1;
    EXPECT_EQ(device_.vodQueryMonth(0, monthQuery(43), days, 20000), RetSuccess);
    EXPECT_EQ(days, 0x15);
}

TEST_F(MercDeviceTest, MonthSearchWithoutAnswerGives1)
{
    // No recordings set: the device answers the request but sends no result.
    connectDevice();
    int days = -1;
    EXPECT_EQ(device_.vodQueryMonth(0, monthQuery(44), days, 200), RetFailed);
    EXPECT_EQ(days, 0);
}

TEST_F(MercDeviceTest, SearchRefusals)
{
    connectDevice();
    FakeMercDevice::Script none;
    none.result = MERC_RET_NO_RECORD;
    fake_->script(wire::CmdVodQuery, none);
    QList<VodFragment> fragments{VodFragment{1, 2}};
    LogCapture log;
    EXPECT_EQ(device_.vodQueryDay(0, dayQuery(1), fragments, 1000), RetSuccess);
    EXPECT_TRUE(fragments.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) vod query none")));
    int days = 9;
    EXPECT_EQ(device_.vodQueryMonth(0, monthQuery(2), days, 1000), RetSuccess);
    EXPECT_EQ(days, 0);

    FakeMercDevice::Script refused;
    refused.result = 101;
    fake_->script(wire::CmdVodQuery, refused);
    EXPECT_EQ(device_.vodQueryDay(0, dayQuery(3), fragments, 1000), RetDeviceError);
    EXPECT_TRUE(log.contains(QStringLiteral("(mcdvipl) vod query day err 101")));
    EXPECT_EQ(device_.vodQueryMonth(0, monthQuery(4), days, 1000), RetDeviceError);

    fake_->clearReceived();
    EXPECT_EQ(device_.vodQueryDay(1, dayQuery(5), fragments, 1000), RetFailed) << "one channel only";
    EXPECT_EQ(device_.vodQueryMonth(7, monthQuery(6), days, 1000), RetFailed);
    EXPECT_TRUE(fake_->received().empty()) << "a search nobody could wait for is not sent";
}
