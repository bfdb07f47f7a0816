#pragma once
// Shared set-up of the ONVIF service-layer tests: a fake camera on loopback
// answering every service operation, an OnvifDevice pointed at it, a record
// of the exchanges the service objects start (address, time-out, flag) and of
// every text the device emits. Main test thread only.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake_onvif_server.h"
#include "onvif_devicemgmt_call.h"
#include "onvif_devicemgmt_device.h"
#include "onvif_test_app.h"
#include "services_answers.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ops_test
{

inline QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

struct Exchange {
    QString address;
    int timeoutMs;
    QString flag;
};

// The exchange tap is a plain function: the record is process-wide, used
// by one test at a time.
inline std::vector<Exchange> &exchanges()
{
    static std::vector<Exchange> list;
    return list;
}

inline void recordExchange(const QString &address, int timeoutMs, const QString &flag)
{
    exchanges().push_back({address, timeoutMs, flag});
}

// Every text that leaves the device in a signal, for checks that no secret does.
struct SignalTexts {
    QStringList texts;
    int receiveDataCount = 0;
    QStringList receivedData;
    QStringList errors;
    QStringList infos;

    void watch(OnvifDevice *device)
    {
        QObject::connect(device, &OnvifDevice::sendData, [this](const QByteArray &data, const QString &url) {
            texts << QString::fromUtf8(data) << url;
        });
        QObject::connect(device, &OnvifDevice::receiveData, [this](const QByteArray &data) {
            texts << QString::fromUtf8(data);
            ++receiveDataCount;
            receivedData << QString::fromUtf8(data).left(200);
        });
        QObject::connect(device, &OnvifDevice::receiveInfo, [this](const QString &text) {
            texts << text;
            infos << text;
        });
        QObject::connect(device, &OnvifDevice::receiveError, [this](const QString &text) {
            texts << text;
            errors << text;
        });
    }
    bool anyContains(const QString &secret) const
    {
        for (const QString &text : texts) {
            if (text.contains(secret))
                return true;
        }
        return false;
    }
};

class OpsFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ensureOnvifTestApp();
        ASSERT_TRUE(server.start());
        quillet::test::addServicesAnswers(server);
        exchanges().clear();
        OnvifServiceCall::setExchangeTap(&recordExchange);
        device = std::make_unique<OnvifDevice>();
        device->setDeviceData({QStringLiteral("admin"), QStringLiteral("secret"), deviceUrl()});
        signalTexts.watch(device.get());
    }
    void TearDown() override
    {
        OnvifServiceCall::setExchangeTap(nullptr);
        device.reset();
        server.stop();
    }

    QString deviceUrl() const { return qs(server.url(quillet::test::kServicesDevicePath)); }
    QString url(const char *path) const { return qs(server.url(path)); }

    // Learns the service addresses, then forgets the requests that took.
    void discoverServices()
    {
        ASSERT_TRUE(device->getServices());
        server.clearReceived();
        exchanges().clear();
    }

    // The SOAP actions (or "GET path") the server received, in order.
    std::vector<std::string> actions() const
    {
        std::vector<std::string> list;
        for (const auto &request : server.received())
            list.push_back(request.action);
        return list;
    }

    quillet::test::FakeOnvifServer server;
    std::unique_ptr<OnvifDevice> device;
    SignalTexts signalTexts;
};

} // namespace ops_test
