#ifndef FRAMESMITH_TAVO_LIVE_THREAD_H
#define FRAMESMITH_TAVO_LIVE_THREAD_H
// The live stream thread of one stream of a TAVO device (stream protocol 1):
// waits for the stream's own connection, switches the stream's media on and
// asks for a key frame, switches it off on close. Made by a thread set; its
// run loop runs in the stream thread.

#include "device_live_thread.h"

class FRAMESMITH_EXPORT TAVOLiveThread : public DeviceLiveThread
{
    Q_OBJECT

  public:
    explicit TAVOLiveThread(QObject *parent = nullptr);
    ~TAVOLiveThread() override;

  public slots:
    void closeVideo() override;

  protected:
    bool initInput() override;
    bool checkConnect() override;
};

#endif
