// Event subscription and pulling against a fake camera: the subscription
// request, the pulls it leads to, which answers are passed on, one pull
// chain per device at a pace, renewals that unsubscribe what they replace,
// and pulls that fail or hang.
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

std::vector<FakeOnvifReceived> requestsFor(const FakeOnvifServer &server, const std::string &action)
{
    std::vector<FakeOnvifReceived> list;
    for (const auto &request : server.received()) {
        if (request.action == action)
            list.push_back(request);
    }
    return list;
}

FakeOnvifAnswer pullAnswer(const std::string &terminationTime, const std::string &dataName)
{
    FakeOnvifAnswer answer;
    answer.body = servicesPullMessages(terminationTime, dataName, "true");
    return answer;
}

// An answer at once without any message, as a camera with nothing to report
// that does not hold the pull.
const FakeOnvifAnswer kNothing = pullAnswer("2024-05-01T10:00:00Z", "");

class EventsFixture : public OpsFixture
{
  protected:
    // Answers the pulls in turn with `answers`; later pulls get nothing.
    void answerPulls(std::vector<FakeOnvifAnswer> answers)
    {
        server.setHandler("PullMessages", [answers, this](const FakeOnvifReceived &) {
            const size_t n = pullCount++;
            return n < answers.size() ? answers[n] : kNothing;
        });
    }
    std::vector<FakeOnvifReceived> pulls() const { return requestsFor(server, "PullMessages"); }
    OnvifEvent *eventObject() const { return device->findChild<OnvifEvent *>(); }
    QString pullPoint() const { return url(kServicesPullPointPath); }

    std::atomic<size_t> pullCount{0};
};

} // namespace

TEST_F(EventsFixture, PullMessagesBeforeASubscriptionSendsNothing)
{
    QSignalSpy sent(device.get(), &OnvifDevice::sendData);
    device->pullMessage();
    // A pull would be posted at once and reach the camera within the wait.
    processEventsUntil([] { return false; }, 500);
    EXPECT_EQ(sent.count(), 0);
    EXPECT_EQ(server.receivedCount(), 0u);
    EXPECT_TRUE(signalTexts.infos.isEmpty());
}

TEST_F(EventsFixture, PullingGoesOnWhateverTheTerminationTimeAndAfterAnUnreadableAnswer)
{
    discoverServices();
    QSignalSpy events(device.get(), &OnvifDevice::receiveEvent);
    FakeOnvifAnswer unreadable;
    unreadable.body = "<tev:PullMessagesResponse";
    answerPulls({pullAnswer("2024-05-01T10:00:00Z", ""), pullAnswer("2024-05-01T10:00:00Z", "IsMotion"),
                 pullAnswer("2024-05-01T10:00:00.000Z", "IsTamper"), unreadable,
                 pullAnswer("2024-05-01T10:00:00.000+08:00", "IsOpen")});
    EXPECT_EQ(device->getEvent(), pullPoint());

    ASSERT_TRUE(processEventsUntil([&] { return events.count() == 3; }, 15000)) << events.count();
    const char *names[] = {"IsMotion", "IsTamper", "IsOpen"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events.at(i).at(0).toString(), deviceUrl());
        EXPECT_EQ(events.at(i).at(1).value<OnvifEventInfo>().dataName, QLatin1String(names[i]));
    }
    EXPECT_EQ(events.at(1).at(1).value<OnvifEventInfo>().sourceValue, QStringLiteral("VideoSource_1"));
    EXPECT_TRUE(signalTexts.infos.contains(QStringLiteral("拉取事件失败 -> ") + pullPoint()));

    const auto received = server.received();
    ASSERT_EQ(received[0].action, "CreatePullPointSubscription");
    EXPECT_EQ(received[0].path, kServicesEventsPath);
    EXPECT_TRUE(has(received[0].body, "<InitialTerminationTime>PT600S</InitialTerminationTime>"));
    EXPECT_TRUE(has(received[0].body, "<UsernameToken>"));

    const auto pulled = pulls();
    ASSERT_GE(pulled.size(), 5u);
    for (const auto &pull : pulled) {
        EXPECT_EQ(pull.path, kServicesPullPointPath);
        EXPECT_TRUE(has(pull.body, "<a:To s:mustUnderstand=\"1\">" + pullPoint().toStdString() + "</a:To>"));
        EXPECT_TRUE(has(pull.body, "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest"));
        EXPECT_TRUE(has(pull.body, "<a:MessageID>urn:uuid:"));
        EXPECT_TRUE(has(pull.body, "<Timeout>PT1M</Timeout>"));
        EXPECT_TRUE(has(pull.body, "<Username>admin</Username>"));
    }
    EXPECT_NE(pulled[0].body, pulled[1].body); // a new message id each time
    EXPECT_TRUE(signalTexts.infos.contains(QStringLiteral("请求事件 -> ") + pullPoint()));
}

TEST_F(EventsFixture, ACameraAnsweringAtOnceWithNothingIsPulledAtAPace)
{
    discoverServices();
    answerPulls({});
    device->getEvent();
    ASSERT_TRUE(processEventsUntil([&] { return !pulls().empty(); }, 10000));
    const size_t before = pulls().size();
    processEventsUntil([] { return false; }, 3500);
    const size_t during = pulls().size() - before;
    // About one pull a second; unpaced it would be hundreds.
    EXPECT_GE(during, 2u);
    EXPECT_LE(during, 8u);
}

TEST_F(EventsFixture, ARenewalReplacesTheChainAndUnsubscribesTheOldPullPoint)
{
    discoverServices();
    // Each pull is held a little, as by a camera that waits for news; the
    // most pulls seen at once on each pull point is kept. The record is
    // shared with the server's threads, which may outlive this body.
    struct Record {
        std::atomic<int> subscriptions{0};
        std::mutex mutex;
        std::map<std::string, int> running;
        std::map<std::string, int> most;
    };
    const auto record = std::make_shared<Record>();
    const std::string base = server.url("");
    server.setHandler("CreatePullPointSubscription", [record, base](const FakeOnvifReceived &) {
        FakeOnvifAnswer answer;
        answer.body = servicesCreatePullPoint(base + "/onvif/pullpoint/" + std::to_string(++record->subscriptions));
        return answer;
    });
    server.addAnswer("Unsubscribe", servicesEmptyResponse("wsnt", "UnsubscribeResponse"));
    server.setHandler("PullMessages", [record](const FakeOnvifReceived &request) {
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->most[request.path] = std::max(record->most[request.path], ++record->running[request.path]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            --record->running[request.path];
        }
        return kNothing;
    });
    const auto pullsOn = [&](int n) {
        size_t count = 0;
        for (const auto &pull : pulls())
            count += pull.path == "/onvif/pullpoint/" + std::to_string(n);
        return count;
    };
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(device->getEvent(), qs(server.url("/onvif/pullpoint/" + std::to_string(n))));
        ASSERT_TRUE(processEventsUntil([&] { return pullsOn(n) > 0; }, 10000)) << n;
    }
    processEventsUntil([] { return false; }, 2500);

    EXPECT_GE(pullsOn(3), 2u) << "the chain goes on at the newest pull point";
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        EXPECT_EQ(record->most["/onvif/pullpoint/3"], 1) << "one pull at a time";
    }
    const auto unsubscribed = requestsFor(server, "Unsubscribe");
    ASSERT_EQ(unsubscribed.size(), 2u);
    for (int n = 1; n <= 2; ++n) {
        const std::string address = server.url("/onvif/pullpoint/" + std::to_string(n));
        EXPECT_EQ(unsubscribed[n - 1].path, "/onvif/pullpoint/" + std::to_string(n));
        EXPECT_TRUE(has(unsubscribed[n - 1].body, "<a:To s:mustUnderstand=\"1\">" + address + "</a:To>"));
        EXPECT_TRUE(has(unsubscribed[n - 1].body, "<Username>admin</Username>"));
    }
}

TEST_F(EventsFixture, AHangingPullIsGivenUpAndTheNextOneFollows)
{
    discoverServices();
    OnvifEventTiming timing;
    timing.pullDeadlineMs = 1000;
    ASSERT_NE(eventObject(), nullptr);
    eventObject()->setTiming(timing);
    FakeOnvifAnswer hanging;
    hanging.hold = true;
    answerPulls({hanging, pullAnswer("2024-05-01T10:00:00Z", "IsMotion")});
    QSignalSpy events(device.get(), &OnvifDevice::receiveEvent);
    device->getEvent();
    ASSERT_TRUE(processEventsUntil([&] { return events.count() == 1; }, 15000));
    EXPECT_GE(pulls().size(), 2u);
    EXPECT_TRUE(signalTexts.infos.contains(QStringLiteral("拉取事件失败 -> ") + pullPoint()));
}

TEST_F(EventsFixture, TheCameraAcceptsThePullsToken)
{
    discoverServices();
    server.setAuth(FakeOnvifAuth::WsSecurity, "admin", "secret");
    answerPulls({pullAnswer("2024-05-01T10:00:00.000Z", "IsMotion")});
    QSignalSpy events(device.get(), &OnvifDevice::receiveEvent);
    device->getEvent(QStringLiteral("PT60S"));
    ASSERT_TRUE(processEventsUntil([&] { return events.count() == 1; }, 10000));
    const auto pulled = pulls();
    ASSERT_GE(pulled.size(), 1u);
    for (const auto &pull : pulled)
        EXPECT_TRUE(pull.wsSecurityOk);
}

TEST_F(EventsFixture, AFailedSubscriptionKeepsTheLastPullPointAndTheRenewal)
{
    discoverServices();
    answerPulls({pullAnswer("2024-05-01T10:00:00.000Z", "IsMotion")});
    ASSERT_EQ(device->getEvent(), pullPoint());
    FakeOnvifAnswer fault;
    fault.status = 500;
    fault.body = FakeOnvifServer::envelope("<s:Fault/>");
    server.addAnswer("CreatePullPointSubscription", fault);
    EXPECT_EQ(device->getEvent(), pullPoint());
    ASSERT_NE(eventObject(), nullptr);
    EXPECT_TRUE(eventObject()->renewalRunning());
    EXPECT_TRUE(requestsFor(server, "Unsubscribe").empty());
}

TEST_F(EventsFixture, TheQueuesGetEventCommandPassesEventsOnWithTheDeviceAddress)
{
    answerPulls({pullAnswer("2024-05-01T10:00:00.000Z", "IsMotion")});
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
