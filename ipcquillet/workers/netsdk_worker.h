#ifndef IPCQUILLET_NETSDK_WORKER_H
#define IPCQUILLET_NETSDK_WORKER_H
// Starts and releases the device library and the audio and video library in
// a thread of their own, so that neither start-up blocks the GUI thread.
// start/stop are called from the GUI thread by the program's start-up and
// shutdown; the two service slots run in the worker's thread.

#include <functional>

#include <QObject>
#include <QThread>

class DeviceLibrary;

class NetSDKWorker : public QObject
{
    Q_OBJECT

  public:
    // The audio and video library's start and release; empty functions are
    // skipped.
    struct MediaLibrary {
        std::function<bool()> init;
        std::function<void()> release;
    };

    static constexpr int kSearchDedupMs = 10000;
    static constexpr unsigned kHeartbeatA = 1;
    static constexpr unsigned kHeartbeatB = 3;
    static constexpr int kSearchBroadcast = 0x1;
    static constexpr int kSearchRawEthernet = 0x4;

    // The process-wide worker over the real device library. The media
    // library is handed in by start-up before start.
    static NetSDKWorker *Instance();

    NetSDKWorker(DeviceLibrary *library, const MediaLibrary &media, int npcapWarningDelayMs = 1000);
    ~NetSDKWorker() override;

    void setMediaLibrary(const MediaLibrary &media);

    void start();
    void stop();

  signals:
    // Also raised as the application's packet-capture warning.
    void sig_npcapMissing();

  private slots:
    void startService();
    void stopService();

  private:
    DeviceLibrary *const library_;
    MediaLibrary media_;
    const int npcapWarningDelayMs_;
    QThread thread_;
};

#endif
