/*
 * Wraps the MP4 recorder's calls so that stream threads can pass a null recorder without checking
 * it.
 */
#include "recorder_factory.h"

#include "save_mp4_ffmpeg.h"

namespace framesmith
{

SaveMp4FFmpeg *createRecorder()
{
    return new SaveMp4FFmpeg();
}

void destroyRecorder(SaveMp4FFmpeg *recorder)
{
    // A running recorder is stopped before its object is deleted.
    if (recorder && recorder->isRunning())
        recorder->stop();
    delete recorder;
}

bool recorderRunning(SaveMp4FFmpeg *recorder)
{
    return recorder && recorder->isRecording();
}

void recorderOpen(SaveMp4FFmpeg *recorder, const KVideoEncPara &video, const KAudioEncPara &audio,
                  const QString &fileName)
{
    if (!recorder)
        return;
    recorder->setPara(video, audio, 500);
    // Timestamps count thousandths of a second, so 2500 means 2.5 s; this is set before the file
    // is opened.
    recorder->setTimebase(AVRational{1, 1000});
    recorder->open(fileName);
}

void recorderWrite(SaveMp4FFmpeg *recorder, KFrameHeader *header)
{
    if (recorder)
        recorder->writeData(header);
}

void recorderStop(SaveMp4FFmpeg *recorder)
{
    if (recorder)
        recorder->stop();
}

} // namespace framesmith
