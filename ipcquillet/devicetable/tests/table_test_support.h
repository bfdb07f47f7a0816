#pragma once
// Fake cameras for the device-table tests: a search record and a display
// status behind a KNetDevice handle, registered in the device registry. The
// fixture empties the registry and restores the settings the table reads.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

#include "fake_net_device.h"
#include "knet_device.h"
#include "wait/wait_until.h"

struct TableCamera {
    TableCamera(const QString &sn_, const QString &ip_, KChannelStatus status_ = ChannelConnected,
                const QString &model_ = QStringLiteral("IPC-100"), const QString &cloudId_ = QString(),
                const QString &qrCode_ = QString())
        : sn(sn_), ip(ip_), status(status_), model(model_), cloudId(cloudId_), qrCode(qrCode_)
    {
    }
    QString sn;
    QString ip;
    KChannelStatus status;
    QString model;
    QString cloudId;
    QString qrCode;
};

// Processes events until a condition holds or a bound passes.
using quillet::test::waitUntil;

class TableTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A camera with the given record, not registered.
    QSharedPointer<KNetDevice> makeCamera(const TableCamera &camera);
    // Makes and registers a camera.
    QSharedPointer<KNetDevice> addCamera(const TableCamera &camera);
    // The fake behind a handle made here.
    QSharedPointer<FakeNetDevice> fakeOf(const QString &sn) const;
    // Edits the record of a camera made here.
    void editRecord(const QString &sn, const std::function<void(KDevSrchUserData &)> &edit);
    void setStatus(const QString &sn, KChannelStatus status);

  private:
    QList<QSharedPointer<FakeNetDevice>> fakes_;
    int savedShowFullModel_ = 0;
    int savedVideoQualityHigh_ = 0;
};
