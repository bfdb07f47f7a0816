#ifndef FRAMESMITH_TALK_BLOCK_SPLITTER_H
#define FRAMESMITH_TALK_BLOCK_SPLITTER_H
// Cuts captured talk-back PCM into blocks of exactly the encoder's frame
// size: the G.711 encoder takes at most one frame per call, while the audio
// input delivers blocks of whatever size its buffer had. Bytes short of a
// whole frame wait for the next capture block, so no silence is inserted.
// One thread (the audio worker).

#include <QByteArray>
#include <QList>

#include "framesmith_global.h"

class FRAMESMITH_EXPORT TalkBlockSplitter
{
  public:
    explicit TalkBlockSplitter(int frameBytes) : frameBytes_(frameBytes) {}

    // Adds a captured block; returns the whole frames now complete, in order.
    QList<QByteArray> push(const QByteArray &pcm);
    // Drops bytes waiting for a whole frame (talk stopped or restarted).
    void reset() { pending_.clear(); }
    int pendingBytes() const { return pending_.size(); }
    int frameBytes() const { return frameBytes_; }

  private:
    int frameBytes_;
    QByteArray pending_;
};

#endif
