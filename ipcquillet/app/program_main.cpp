/*
 * Carries one run from the QApplication to the optional relaunch. Settings are loaded first, then
 * the instance claim picks the branch: the first instance starts the workers, shows a window and
 * runs the event loop, a later one only warns. Both branches then write the settings back and
 * release the claim.
 */
#include "program_main.h"

#include "app_init.h"
#include "app_values.h"
#include "quihelper.h"
#include "quit_on_signal.h"
#include "single_instance.h"

#include <QApplication>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace
{
// Until the main window exists the program shows an empty frame.
QWidget *makeEmptyFrame()
{
    // Has no parent; the unique_ptr in runProgram takes ownership.
    auto *frame = new QWidget;
    frame->setWindowTitle(QStringLiteral("IPCQuillet"));
    frame->resize(1200, 760);
    return frame;
}
} // namespace

int runProgram(int &argc, char **argv, const ProgramHooks &hooks)
{
    QUIHelper::initMain(true, false, true);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ipcquillet"));
    // Must come before start(), which builds appVersionText from this version.
    QCoreApplication::setApplicationVersion(QStringLiteral(IPCQUILLET_VERSION));

    AppInit *appInit = AppInit::Instance();
    appInit->init();

    SingleInstance instance;
    int loopResult = 0;
    if (instance.claim()) {
        appInit->start();
        QObject::connect(&app, &QCoreApplication::aboutToQuit, appInit, &AppInit::stop, Qt::UniqueConnection);
        // Scoped to this branch, so the window is destroyed after the loop and the stop steps but
        // before deinit, while the QApplication still exists.
        std::unique_ptr<QWidget> window(hooks.makeMainWindow ? hooks.makeMainWindow() : nullptr);
        if (!window) {
            window.reset(makeEmptyFrame());
        }
        window->show();
        QuitOnSignal quitOnSignal;
        if (hooks.afterStart) {
            // A zero timer fires only once exec() handles events, so the hook finds the window
            // already shown.
            QTimer::singleShot(0, &app, hooks.afterStart);
        }
        loopResult = app.exec();
    } else {
        const QString title = QObject::tr("Alert");
        const QString text = QObject::tr("IPCQuillet already started!");
        if (hooks.warn) {
            hooks.warn(title, text);
        } else {
            QUIHelper::showMessageBoxWarning(title, text, 0, true);
        }
    }

    appInit->deinit();
    instance.release();
    if (hooks.beforeExit) {
        hooks.beforeExit(loopResult);
    }
    if (loopResult == kRestartExitCode) {
        // Only now, with the lock and segment released, so the new process
        // becomes the first instance.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    }
    // The loop result reaches only beforeExit and the restart test; the exit code stays 0 even
    // after 773.
    return 0;
}
