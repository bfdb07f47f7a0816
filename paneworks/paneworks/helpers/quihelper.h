// QUIHelper: the toolkit's static helper functions (no data). Any thread may
// call the functions that touch no widgets; the others run on the GUI thread.
#ifndef QUIHELPER_H
#define QUIHELPER_H

#include "paneworks_global.h"
#include "quihelper_misc_deps.h"

class PANEWORKS_EXPORT QUIHelper
{
  public:
#include "quihelper_misc_decls.inc"
};

#endif
