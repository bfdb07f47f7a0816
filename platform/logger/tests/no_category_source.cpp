// A source file that declares no category of its own.
#include "Logger.h"

void logWithoutCategory()
{
    LOG_INFO("no category %d", 7);
}
