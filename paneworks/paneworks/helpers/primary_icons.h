#pragma once
// Where the toolkit's title and message icons come from: the application's
// ":/primary/<name>" when it provides one, else the toolkit's own default
// under ":/paneworks/primary/". Any thread. Not exported.
#include <QString>

namespace paneworks
{
QString primaryIcon(const char *name);
}
