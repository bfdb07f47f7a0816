#include "app_event.h"

AppEvent *AppEvent::Instance()
{
    // Made once, thread-safely, and never destroyed: workers may still emit
    // while the process ends.
    static AppEvent *const instance = new AppEvent;
    return instance;
}
