#include "framesmith.h"

#include "abstract_video_thread.h"
#include "dev_live_thr_set_manager.h"

bool Framesmith::init()
{
    AbstractVideoThread::setReleasing(false);
    return DevLiveThrSetManager::Instance()->start();
}

void Framesmith::release()
{
    // The GUI loop may be gone: threads must not wait for it any more.
    AbstractVideoThread::setReleasing(true);
    DevLiveThrSetManager::Instance()->stop();
}
