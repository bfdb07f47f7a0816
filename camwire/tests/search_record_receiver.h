#pragma once
// Receives a search record through a queued signal, as the search worker
// does.
#include <QObject>

#include "ksdk_types.h"

class SearchRecordSender : public QObject
{
    Q_OBJECT

  signals:
    void deviceSearched(const KDevSrchUserData &data);
};

class SearchRecordReceiver : public QObject
{
    Q_OBJECT

  public:
    KDevSrchUserData received;
    int count = 0;

  public slots:
    void onDeviceSearched(const KDevSrchUserData &data)
    {
        received = data;
        ++count;
    }
};
