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

} // namespace framesmith
