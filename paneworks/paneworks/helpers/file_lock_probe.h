#pragma once
// Whether another program holds a file open for editing, as far as Linux lets
// one tell: the lock files that office programs leave beside a document, and
// a record lock (POSIX or open-file-description) that another process holds
// on it. The probe never opens the file, so the calling process keeps its
// own POSIX locks on it. Any thread. Not exported.
#include <QString>

namespace paneworks
{
bool fileHeldByAnotherProgram(const QString &fileName);
} // namespace paneworks
