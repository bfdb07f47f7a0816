/*
 * Forwards each worker notice as one signal emitted on the shared AppEvent object.
 */
#include "app_signals.h"

#include "app_event.h"

namespace AppSignals
{

void npcapStartupException()
{
    emit AppEvent::Instance()->sig_npcapStartupException();
}

void mismatchFwToolVersion()
{
    emit AppEvent::Instance()->sig_mismatchFwToolVersion();
}

} // namespace AppSignals
