#pragma once
// What the online upgrade needs of the firmware server: the index, the local
// store, downloads with progress, and reading or removing a stored image.
// The program's implementation calls the firmware-server client in its own
// service thread (blocking queued calls by method name); tests script it.
//
// Threads: called from the setup worker thread; the progress function may be
// called from the client's thread while downloadFirmwares blocks.
#include <functional>

#include <QByteArray>
#include <QString>

#include "firmware_records.h"

class FirmwareOnlineUpgrader;

class OnlineFirmwareClient
{
  public:
    // model, bytes expected, bytes so far.
    using Progress = std::function<void(const QString &model, double dltotal, double dlnow)>;

    virtual ~OnlineFirmwareClient() = default;

    virtual bool getRealtimeFirmwareVersions(UrlFirmwareList &firmwares) = 0;
    virtual LocalFirmwareList getLocalFirmwareVersions() = 0;
    virtual bool downloadFirmwares(const UrlFirmwareList &firmwares, FirmwareResults &results,
                                   const Progress &progress) = 0;
    virtual bool readFirmware(const QString &model, QByteArray &image) = 0;
    virtual void removeFirmware(const QString &model) = 0;
};

// The firmware-server client of the program behind the interface. Calls go
// to the client's thread when it runs one (blocking until answered), else
// straight to the object.
class FirmwareServerClient : public OnlineFirmwareClient
{
  public:
    explicit FirmwareServerClient(FirmwareOnlineUpgrader *upgrader);

    bool getRealtimeFirmwareVersions(UrlFirmwareList &firmwares) override;
    LocalFirmwareList getLocalFirmwareVersions() override;
    bool downloadFirmwares(const UrlFirmwareList &firmwares, FirmwareResults &results,
                           const Progress &progress) override;
    bool readFirmware(const QString &model, QByteArray &image) override;
    void removeFirmware(const QString &model) override;

  private:
    FirmwareOnlineUpgrader *const upgrader_;
};
