/*
 * Registers a static function as the debug output hook, with the object as its context, and stores
 * each line it receives. The mutex guards the list because writers and the test may be on
 * different threads; lines() therefore returns a copy that stays valid after unlocking.
 */
#include "codecbox_log_capture.h"

#include "debug_output/plat_debug_output.h"

CodecboxLogCapture::CodecboxLogCapture()
{
    plat::setDebugOutputHook(&CodecboxLogCapture::record, this);
}

CodecboxLogCapture::~CodecboxLogCapture()
{
    plat::setDebugOutputHook(nullptr, nullptr);
}

void CodecboxLogCapture::record(const char *line, void *context)
{
    auto *self = static_cast<CodecboxLogCapture *>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.emplace_back(line);
}

std::vector<std::string> CodecboxLogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

int CodecboxLogCapture::count(const std::string &text) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int found = 0;
    for (const std::string &line : lines_) {
        if (line.find(text) != std::string::npos)
            ++found;
    }
    return found;
}

void CodecboxLogCapture::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}
