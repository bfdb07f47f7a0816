/*
 * Copies whole frames out of the pending bytes, then drops them in one go: 1500 bytes at 640 leave
 * 220.
 */
#include "talk_block_splitter.h"

QList<QByteArray> TalkBlockSplitter::push(const QByteArray &pcm)
{
    QList<QByteArray> frames;
    if (frameBytes_ <= 0)
        return frames;
    pending_.append(pcm);
    int offset = 0;
    while (pending_.size() - offset >= frameBytes_) {
        frames.append(pending_.mid(offset, frameBytes_));
        offset += frameBytes_;
    }
    pending_.remove(0, offset);
    return frames;
}
