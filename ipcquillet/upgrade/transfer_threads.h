#pragma once
// The device threads of upgrades and imports that are still running, so
// that shutdown can end them within a bounded time (their end functions run
// in the setup worker thread, which stops first). A thread adds itself when
// it is started and leaves when it has finished.
//
// Threads: add() in the setup worker thread, remove() in the finishing
// device thread, the others in the GUI thread at shutdown or in tests.
#include <QString>
#include <QStringList>

class QThread;

namespace TransferThreads
{

// `sn` is the device the thread transfers to.
void add(QThread *thread, const QString &sn);
void remove(QThread *thread);
int count();
// The devices whose transfer has not ended, sorted.
QStringList unfinishedSerials();
// Asks every running device thread to leave its event loop once its transfer
// has returned, and waits until all have finished or `timeoutMs` passed;
// true when none is left.
bool quitAndWait(int timeoutMs);

} // namespace TransferThreads
