#include "recorder_factory.h"

// The recorder lives in the record folder, which joins the library on its own
// schedule; until it is there the threads run without recorders.
#if __has_include("save_mp4_ffmpeg.h")
#include "save_mp4_ffmpeg.h"
#define FRAMESMITH_HAVE_RECORDER 1
#endif

namespace framesmith
{

SaveMp4FFmpeg *createRecorder()
{
#ifdef FRAMESMITH_HAVE_RECORDER
    return new SaveMp4FFmpeg();
#else
    return nullptr;
#endif
}

void destroyRecorder(SaveMp4FFmpeg *recorder)
{
#ifdef FRAMESMITH_HAVE_RECORDER
    if (recorder && recorder->isRunning())
        recorder->stop();
    delete recorder;
#else
    (void)recorder;
#endif
}

bool recorderRunning(SaveMp4FFmpeg *recorder)
{
#ifdef FRAMESMITH_HAVE_RECORDER
    return recorder && recorder->isRecording();
#else
    (void)recorder;
    return false;
#endif
}

void recorderOpen(SaveMp4FFmpeg *recorder, const KVideoEncPara &video, const KAudioEncPara &audio,
                  const QString &fileName)
{
#ifdef FRAMESMITH_HAVE_RECORDER
    if (!recorder)
        return;
    recorder->setPara(video, audio, 500);
    recorder->setTimebase(AVRational{1, 1000});
    recorder->open(fileName);
#else
    (void)recorder;
    (void)video;
    (void)audio;
    (void)fileName;
#endif
}

void recorderWrite(SaveMp4FFmpeg *recorder, KFrameHeader *header)
{
#ifdef FRAMESMITH_HAVE_RECORDER
    if (recorder)
        recorder->writeData(header);
#else
    (void)recorder;
    (void)header;
#endif
}

void recorderStop(SaveMp4FFmpeg *recorder)
{
#ifdef FRAMESMITH_HAVE_RECORDER
    if (recorder)
        recorder->stop();
#else
    (void)recorder;
#endif
}

} // namespace framesmith
