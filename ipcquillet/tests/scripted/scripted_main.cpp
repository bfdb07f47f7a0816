// The program with a scripted run, for the process tests: the whole start-up
// and shutdown of the real program, with the user's part played by a script.
//
// IPCQUILLET_TEST_SCRIPT names a file with one line per start of the
// program; each start takes the first line away:
//   exit N  end the event loop with N once it runs (773: restart)
//   crash   write into a page without access once the event loop runs
//   wait    run until killed
// IPCQUILLET_TEST_LOG names a file that gets one line per event:
// "<pid> running", "<pid> warned <title>|<text>", "<pid> exit <result>".
#include "program_main.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace
{

void logEvent(const QString &event)
{
    const QByteArray path = qgetenv("IPCQUILLET_TEST_LOG");
    if (path.isEmpty()) {
        return;
    }
    const QByteArray line = QByteArray::number(::getpid()) + ' ' + event.toUtf8() + '\n';
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, line.constData(), line.size());
        ::close(fd);
    }
}

// Takes the first line of the script, under a lock so that two starts at the
// same moment take different lines.
QByteArray takeAction()
{
    const QByteArray path = qgetenv("IPCQUILLET_TEST_SCRIPT");
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return "exit 0";
    }
    ::flock(fd, LOCK_EX);
    QByteArray content;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<int>(n));
    }
    const int end = content.indexOf('\n');
    const QByteArray action = (end < 0 ? content : content.left(end)).trimmed();
    const QByteArray rest = end < 0 ? QByteArray() : content.mid(end + 1);
    (void)!::ftruncate(fd, 0);
    (void)!::pwrite(fd, rest.constData(), rest.size(), 0);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return action.isEmpty() ? QByteArray("exit 0") : action;
}

// A store into a page mapped without access: a real fault that the
// sanitizers do not stop first.
void crashNow()
{
    void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int *>(page) = 1;
}

} // namespace

// Qt's platform plugin keeps its screens past the application's end.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}

int main(int argc, char *argv[])
{
    const QByteArray action = takeAction();
    ProgramHooks hooks;
    hooks.afterStart = [action] {
        logEvent(QStringLiteral("running"));
        if (action.startsWith("exit ")) {
            QCoreApplication::exit(action.mid(5).toInt());
        } else if (action == "crash") {
            crashNow();
        }
    };
    hooks.warn = [](const QString &title, const QString &text) {
        logEvent(QStringLiteral("warned %1|%2").arg(title, text));
    };
    hooks.beforeExit = [](int result) { logEvent(QStringLiteral("exit %1").arg(result)); };
    return runProgram(argc, argv, hooks);
}
