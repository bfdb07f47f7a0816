#pragma once
// The transfer to one device in a thread of its own: a firmware upgrade, or
// the import of a configuration or custom file. The worker calls the device
// library's blocking transfer, turns every step it reports into a translated
// text for the device's row (IPCEvent::sig_cmdResult) and ends with one done
// signal carrying the result.
//
// Threads: created and wired in the setup worker thread, then moved into its
// own QThread; the slots run there, and so do the step callbacks (inside the
// device call). The text functions are pure and may be called anywhere.
#include <functional>

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "device_progress_steps.h"
#include "knet_device.h"

class IPCEvent;

class IPCUpgradeWorker : public QObject
{
    Q_OBJECT

  public:
    // `hub` receives the row texts; null means IPCEvent::Instance().
    explicit IPCUpgradeWorker(QObject *parent = nullptr, IPCEvent *hub = nullptr);
    ~IPCUpgradeWorker() override;

    // Set before the worker is moved into its thread; holds the device for
    // the worker's whole life.
    void setDevice(const QSharedPointer<KNetDevice> &device);
    QSharedPointer<KNetDevice> device() const { return device_; }

    // The row texts of the steps, translated in this class's context; empty
    // for a step outside the tables (which clears the row's message).
    static QString upgradeStepText(KUpgradeFirmwareStep step, unsigned progress);
    // fileKind 0 is the configuration file, any other value the custom file.
    static QString importStepText(int fileKind, KImportFileStep step, unsigned progress);

  signals:
    void sig_importConfigDone(bool result);
    void sig_importCustomDone(bool result);
    void sig_upgradeFirewareDone(bool result);

  public slots:
    // The image is shared with the caller (implicit sharing, never written).
    void slot_upgradeFile(const QByteArray &ba);
    void slot_importConfig();
    void slot_importCustom();

  private:
    IPCEvent *hub() const;

    QSharedPointer<KNetDevice> device_;
    IPCEvent *hub_;
};
