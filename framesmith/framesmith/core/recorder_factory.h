#ifndef FRAMESMITH_RECORDER_FACTORY_H
#define FRAMESMITH_RECORDER_FACTORY_H
// Makes and frees the MP4 recorders a stream thread owns, one per recording
// kind, so that the thread base needs only the recorder's name. Called by the
// thread object's constructor and destructor (its creating thread).

#include <QString>

#include "kframe_header.h"
#include "ksdk_records.h"

class SaveMp4FFmpeg;

namespace framesmith
{

// A new recorder without parent.
SaveMp4FFmpeg *createRecorder();
// Stops a recorder that still runs, waits for its file to be finished and
// deletes it; null is ignored.
void destroyRecorder(SaveMp4FFmpeg *recorder);

// The producer's side of a recorder, for device frames (timestamps in
// milliseconds). A null recorder never runs and takes nothing.
bool recorderRunning(SaveMp4FFmpeg *recorder);
void recorderOpen(SaveMp4FFmpeg *recorder, const KVideoEncPara &video, const KAudioEncPara &audio,
                  const QString &fileName);
void recorderWrite(SaveMp4FFmpeg *recorder, KFrameHeader *header);
void recorderStop(SaveMp4FFmpeg *recorder);

} // namespace framesmith

#endif
