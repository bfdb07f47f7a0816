#pragma once
// Whether another program holds a file open for editing, as far as Linux lets
// one tell: the lock files that office programs leave beside a document, and
// a POSIX record lock held by another process. Any thread. Not exported.
#include <QString>

namespace paneworks
{
bool fileHeldByAnotherProgram(const QString &fileName);
}
