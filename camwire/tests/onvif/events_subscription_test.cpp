// Event subscription and pulling against a fake camera: the subscription
// request, the pulls it leads to, which answers are passed on and when the
// pulling stops.
#include <QSignalSpy>

#include <atomic>

#include "onvif_command_thread.h"
#include "onvif_events.h"
#include "ops_test_support.h"

using namespace ops_test;
using namespace quillet::test;

namespace
{

bool has(const std::string &body, const std::string &text)
{
    return body.find(text) != std::string::npos;
}

std::vector<FakeOnvifReceived> pulls(const FakeOnvifServer &server)
{
    std::vector<FakeOnvifReceived> list;
    for (const auto &request : server.received()) {
        if (request.action == "PullMessages")
            list.push_back(request);
    }
    return list;
}

class EventsFixture : public OpsFixture
{
  protected:
    // Answers the pulls in turn with the given (termination time, data name)
    // pairs; later pulls get a fault.
    void answerPulls(std::vector<std::pair<std::string, std::string>> answers)
    {
        server.setHandler("PullMessages", [answers, this](const FakeOnvifReceived &) {
            const size_t n = pullCount++;
            FakeOnvifAnswer answer;
            if (n < answers.size()) {
                answer.body = servicesPullMessages(answers[n].first, answers[n].second, "true");
            } else {
                answer.status = 500;
                answer.body = FakeOnvifServer::envelope("<s:Fault/>");
            }
            return answer;
        });
    }
    std::atomic<size_t> pullCount{0};
};

} // namespace

TEST_F(EventsFixture, PullMessagesBeforeASubscriptionSendsNothing)
{
    device->pullMessage();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.receivedCount(), 0u);
    EXPECT_TRUE(signalTexts.infos.isEmpty());
}

TEST_F(EventsFixture, PullingGoesOnOnlyAfterATerminationTimeOfTwentyCharacters)
{
    discoverServices();
    QSignalSpy events(device.get(), &OnvifDevice::receiveEvent);
    answerPulls(
        {{"2024-05-01T10:00:00Z", ""}, {"2024-05-01T10:00:00Z", "IsMotion"}, {"2024-05-01T10:00:00.000Z", "IsTamper"}});
    const QString pullPoint = qs(server.url(kServicesPullPointPath));
    EXPECT_EQ(device->getEvent(), pullPoint);

    ASSERT_TRUE(processEventsUntil([&] { return events.count() == 2; }, 10000));
    EXPECT_EQ(events.at(0).at(0).toString(), deviceUrl());
    EXPECT_EQ(events.at(0).at(1).value<OnvifEventInfo>().dataName, QStringLiteral("IsMotion"));
    EXPECT_EQ(events.at(1).at(1).value<OnvifEventInfo>().dataName, QStringLiteral("IsTamper"));
    EXPECT_EQ(events.at(1).at(1).value<OnvifEventInfo>().sourceValue, QStringLiteral("VideoSource_1"));
    // After the 24-character time nothing more is pulled.
    processEventsUntil([] { return false; }, 500);
    EXPECT_EQ(pullCount.load(), 3u);

    const auto received = server.received();
    ASSERT_EQ(received[0].action, "CreatePullPointSubscription");
    EXPECT_EQ(received[0].path, kServicesEventsPath);
    EXPECT_TRUE(has(received[0].body, "<InitialTerminationTime>PT600S</InitialTerminationTime>"));
    EXPECT_TRUE(has(received[0].body, "<UsernameToken>"));

    const auto pulled = pulls(server);
    ASSERT_EQ(pulled.size(), 3u);
    for (const auto &pull : pulled) {
        EXPECT_EQ(pull.path, kServicesPullPointPath);
        EXPECT_TRUE(has(pull.body, "<a:To s:mustUnderstand=\"1\">" + pullPoint.toStdString() + "</a:To>"));
        EXPECT_TRUE(has(pull.body, "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest"));
        EXPECT_TRUE(has(pull.body, "<a:MessageID>urn:uuid:"));
        EXPECT_TRUE(has(pull.body, "<Timeout>PT1M</Timeout>"));
        EXPECT_TRUE(has(pull.body, "<Username>admin</Username>"));
    }
    EXPECT_NE(pulled[0].body, pulled[1].body); // a new message id each time
    EXPECT_TRUE(signalTexts.infos.contains(QStringLiteral("请求事件 -> ") + pullPoint));
}

TEST_F(EventsFixture, TheCameraAcceptsThePullsToken)
{
    discoverServices();
    server.setAuth(FakeOnvifAuth::WsSecurity, "admin", "secret");
    answerPulls({{"2024-05-01T10:00:00.000Z", "IsMotion"}});
    QSignalSpy events(device.get(), &OnvifDevice::receiveEvent);
    device->getEvent(QStringLiteral("PT60S"));
    ASSERT_TRUE(processEventsUntil([&] { return events.count() == 1; }, 10000));
    const auto pulled = pulls(server);
    ASSERT_EQ(pulled.size(), 1u);
    EXPECT_TRUE(pulled[0].wsSecurityOk);
}

TEST_F(EventsFixture, AFailedSubscriptionKeepsTheLastPullPointAndTheRenewal)
{
    discoverServices();
    answerPulls({{"2024-05-01T10:00:00.000Z", "IsMotion"}});
    const QString pullPoint = qs(server.url(kServicesPullPointPath));
    ASSERT_EQ(device->getEvent(), pullPoint);
    FakeOnvifAnswer fault;
    fault.status = 500;
    fault.body = FakeOnvifServer::envelope("<s:Fault/>");
    server.addAnswer("CreatePullPointSubscription", fault);
    EXPECT_EQ(device->getEvent(), pullPoint);
    OnvifEvent *event = device->findChild<OnvifEvent *>();
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->renewalRunning());
}

TEST_F(EventsFixture, TheQueuesGetEventCommandPassesEventsOnWithTheDeviceAddress)
{
    answerPulls({{"2024-05-01T10:00:00.000Z", "IsMotion"}});
    OnvifThread queue;
    QSignalSpy events(&queue, &OnvifThread::receiveEvent);
    const OnvifDeviceData data{QStringLiteral("admin"), QStringLiteral("secret"), deviceUrl()};
    queue.append(data, QStringLiteral("getServices"));
    queue.append(data, QStringLiteral("getEvent"));
    queue.work();
    queue.work();
    ASSERT_TRUE(processEventsUntil([&] { return events.count() == 1; }, 10000));
    EXPECT_EQ(events.at(0).at(0).toString(), deviceUrl());
    EXPECT_EQ(events.at(0).at(1).value<OnvifEventInfo>().dataName, QStringLiteral("IsMotion"));
}
