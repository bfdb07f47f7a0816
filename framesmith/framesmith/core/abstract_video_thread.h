#ifndef FRAMESMITH_ABSTRACT_VIDEO_THREAD_H
#define FRAMESMITH_ABSTRACT_VIDEO_THREAD_H
// The base of every stream thread: the settings a widget gives a thread
// before starting it, the flags and counters its run loop and its widgets
// exchange, the snapshot handshake, one recorder per recording kind and every
// signal through which a thread hands pictures, audio and events to a widget.
// It reads and decodes nothing itself.
//
// Threads: the object lives (as a QObject) in the thread that made it, the
// GUI thread for the widgets' threads; only run() runs in the stream thread.
// Slots invoked by name therefore run queued in the creating thread. Flags
// shared with the run loop are atomic; settings (time-outs, save paths) are
// written before a start or between passes, and a value changed during a
// pass takes effect at the next one. The render mode and the hardware name
// are given to running threads too (a widget joining a running stream):
// they are handed over under a lock (the mode atomically), and the run loop
// reads them through their getters.
//
// The pointers of the four receiveFrame variants point into the decoder's
// current picture and stay valid only until the thread decodes the next one:
// a receiver connects them blocking and queued.

#include <atomic>

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>

#include "framesmith_global.h"
#include "video_types.h"

class SaveMp4FFmpeg;

class FRAMESMITH_EXPORT AbstractVideoThread : public QThread
{
    Q_OBJECT

  public:
    enum RecordType { MANUAL_RECORD = 0, AUTO_RECORD = 1, RECORD_TYPE_MAX = 2 };
    Q_ENUM(RecordType)

    explicit AbstractVideoThread(QObject *parent = nullptr);
    ~AbstractVideoThread() override;

    // ---- settings ----
    int getCaching() const { return caching; }
    void setCaching(int value) { caching = value; }
    int getConnectTimeout() const { return connectTimeout; }
    void setConnectTimeout(int ms) { connectTimeout = ms; }
    DecodeType getDecodeType() const { return decodeType; }
    void setDecodeType(DecodeType type) { decodeType = type; }
    int getFrameRate() const { return frameRate; }
    void setFrameRate(int rate) { frameRate = rate; }
    QString getHardware() const;
    void setHardware(const QString &name);
    int getOpenSleepTime() const { return openSleepTime; }
    void setOpenSleepTime(int ms) { openSleepTime = ms; }
    bool getPlayRepeat() const { return playRepeat; }
    void setPlayRepeat(bool repeat) { playRepeat = repeat; }
    int getReadTimeout() const { return readTimeout; }
    int getRotate() const { return rotate; }
    void setRotate(int value) { rotate = value; }
    QString getTransport() const { return transport; }
    void setTransport(const QString &value) { transport = value; }
    VideoCore getVideoCore() const { return videoCore; }
    void setVideoCore(VideoCore core) { videoCore = core; }
    VideoMode getVideoMode() const { return videoMode.load(); }
    void setVideoMode(VideoMode mode) { videoMode.store(mode); }
    QString getVideoUrl() const { return videoUrl; }
    void setVideoUrl(const QString &url) { videoUrl = url; }
    QString getBufferSize() const { return bufferSize; }
    void setBufferSize(const QString &value) { bufferSize = value; }
    void setFlag(const QString &value) { flag = value; }

    // ---- state ----
    int getVideoWidth() const { return videoWidth; }
    int getVideoHeight() const { return videoHeight; }
    bool getIsOk() const { return isOk.load(); }
    bool getIsPause() const { return isPause.load(); }
    bool getIsSnap() const { return isSnap.load(); }
    bool getOnlyAudio() const { return onlyAudio; }
    QString getSnapName() const { return snapName; }

    // "1920*1080" or "1920x1080"; a text with neither leaves the size alone.
    void setVideoSize(const QString &size);
    // Stores the name and makes its folder.
    void setSnapName(const QString &name);
    void setSnapPreview(bool preview);

    // ---- recording, per kind; a kind out of range is ignored ----
    QString getFileName(RecordType type) const;
    void setFileName(RecordType type, const QString &name);
    int getSaveInterval(RecordType type) const;
    void setSaveInterval(RecordType type, int seconds);
    void setSavePath(RecordType type, const QString &path);
    void setSaveAudio(RecordType type, bool save);
    void recordStart(RecordType type);
    void recordStop(RecordType type);
    bool isRecording(RecordType type) const;

    // ---- counts the widgets keep ----
    std::atomic<int> &previewRef() { return previewRef_; }
    std::atomic<bool> &isOwned() { return isOwned_; }
    // Viewers plus the kinds that record.
    int referenceCount() const;
    bool isOpenTimeout() const { return openFailCount.load() > 0; }
    bool isReadTimeout() const { return readTimeoutFlag.load(); }

    QElapsedTimer *getTimer() { return &timer; }
    void updateTime();

    // Makes the folder of a file; a folder beginning with "./" is taken from
    // the application's folder.
    static void checkPath(const QString &fileName);
    // Only a real change of a known, non-zero size is stored and reported.
    void checkVideoSize(int width, int height);
    // Splits a local camera address name|size|rate.
    static void checkCameraUrl(const QString &url, QString &name, QString &size, int &frameRate);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Set while the library is being released: the receivers of the blocking
    // queued signals (pictures, play start and finish, decoder and codec
    // changes, errors) may have no event loop any more, so the threads emit
    // none of them and only wind down. A call already waiting is dropped by
    // the release (hand_over_receivers.h). Any thread.
    static void setReleasing(bool releasing);
    static bool isReleasing();

    // ---- virtual operations ----
    virtual void setReadTimeout(int ms);
    virtual void setGeometry();
    // Waits up to openSleepTime for the open (steps of 100 ms), then takes
    // isOk as the was-opened flag.
    virtual void checkOpen();
    virtual void setMP4FileName(RecordType type);
    virtual void renameMP4File(RecordType type);

  public slots:
    void debug(const QString &head, const QString &msg);
    void debug(const QString &head, const QString &msg, const QString &url);
    void setImage(const QImage &image);
    void setYuv(quint8 *dataY, quint8 *dataU, quint8 *dataV, int width, int height);
    void setPcm(const char *data, int len);

    virtual void readMediaInfo();
    virtual qint64 getDuration();
    virtual qint64 getPosition();
    virtual void setPosition(qint64 value);
    virtual double getSpeed();
    virtual void setSpeed(double speed);
    virtual void stop2();
    virtual void play();
    virtual void stop();
    virtual void pause();
    virtual void next();
    virtual void snap(const QString &name = QString());
    virtual void snapFinsh();

  signals:
    void receivePlayStart(int time);
    void receivePlayFinsh(QObject *thread);
    void receiveImage(const QImage &image, int time);
    void snapImage(const QImage &image, const QString &snapName);
    void receiveSizeChanged();
    void recorderStateChanged(RecorderState state, const QString &file);
    void receiveCodecChanged();
    // YUV420P planes.
    void receiveFrame(int width, int height, quint8 *dataY, quint8 *dataU, quint8 *dataV, quint32 linesizeY,
                      quint32 linesizeU, quint32 linesizeV);
    // NV12 planes.
    void receiveFrame(int width, int height, quint8 *dataY, quint8 *dataUV, quint32 linesizeY, quint32 linesizeUV);
    // A hardware surface.
    void receiveFrame(int width, int height, quint8 *data, bool codecChanged);
    // A hardware texture and its array index.
    void receiveFrame(int width, int height, quint8 *data, qint32 index, bool codecChanged);
    void receiveAudioFormat(int sampleRate, int channelCount, int sampleSize);
    void receiveAudio(const QByteArray &data);
    void receiveVolume(int volume);
    void receiveMuted(bool muted);
    void receiveDuration(qint64 duration);
    void receivePosition(qint64 position);
    void sig_decoderDestroyed();
    void sig_connExceedMax();
    void sig_otherError();

  protected:
    static bool isValidType(RecordType type) { return type >= MANUAL_RECORD && type < RECORD_TYPE_MAX; }
    SaveMp4FFmpeg *recorder(RecordType type) const { return isValidType(type) ? recorders[type] : nullptr; }
    // Milliseconds since the kind's current file was begun (framesmith's
    // clock); restartRecordTimer marks the beginning.
    qint64 recordElapsed(RecordType type) const;
    void restartRecordTimer(RecordType type);
    // The end of a pass that had opened its stream: forgets what the pass
    // learnt of it (duration, position, size, rotation, error count, the
    // pending snapshot and the run flags) and tells the widgets the play has
    // finished. Stream thread, from a subclass's close; the caller checks
    // wasOpened.
    void finishOpenedPlay();

    std::atomic<bool> stopped{false};
    std::atomic<bool> isOk{false};
    std::atomic<bool> isPause{false};
    std::atomic<bool> isSnap{false};
    std::atomic<bool> wasOpened{false};
    QString flag;
    QDateTime lastTime;
    QElapsedTimer timer;
    QString videoSize = QStringLiteral("0x0");
    int videoWidth = 0;
    int videoHeight = 0;
    int frameRate = 0;
    int rotate = 0;
    int sampleRate = 8000;
    int channelCount = 1;
    int audioExtra = 1;
    bool onlyAudio = false;
    QString snapName;
    qint64 duration = 0;
    qint64 position = 0;
    int errorCount = 0;
    VideoCore videoCore = VideoCore_None;
    QString videoUrl;
    QString bufferSize = QStringLiteral("0x0");
    DecodeType decodeType = DecodeType_FastBilinear;
    QString transport = QStringLiteral("tcp");
    int caching = 500;
    bool playRepeat = false;
    int openSleepTime = 3000;
    int readTimeout = 0;
    int connectTimeout = 500;
    std::atomic<int> openFailCount{0};
    std::atomic<bool> readTimeoutFlag{false};
    std::atomic<bool> decoding{false};
    std::atomic<bool> snapPreview{false};

    std::atomic<int> saveInterval[RECORD_TYPE_MAX];
    QString savePath[RECORD_TYPE_MAX];
    std::atomic<bool> recording[RECORD_TYPE_MAX];
    std::atomic<bool> saveAudio[RECORD_TYPE_MAX];
    QDateTime recordBegin[RECORD_TYPE_MAX];
    QString fileName[RECORD_TYPE_MAX];
    SaveMp4FFmpeg *recorders[RECORD_TYPE_MAX] = {nullptr, nullptr};

  private:
    std::atomic<int> previewRef_{0};
    std::atomic<bool> isOwned_{false};
    std::atomic<VideoMode> videoMode{VideoMode_Hwnd};
    mutable QMutex hardwareMutex;
    QString hardware = QStringLiteral("none");
};

#endif
