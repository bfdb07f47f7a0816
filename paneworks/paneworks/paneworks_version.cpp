// The toolkit's version text, for the program's about box and logs.
#include "paneworks_global.h"

extern "C" PANEWORKS_EXPORT const char *paneworks_version()
{
  return "0.1.0";
}
