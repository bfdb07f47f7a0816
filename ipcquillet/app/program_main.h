#pragma once
// The whole run of the program, from the QApplication to the restart: main()
// calls runProgram. The hooks let the main window be supplied by its own part
// and let a test build script the run; the program passes defaults.
//
// Threads: the main thread, which becomes the GUI thread.
#include <functional>

class QWidget;
class QString;

struct ProgramHooks {
    // Builds the main window (without parent); nullptr or unset: an empty frame.
    std::function<QWidget *()> makeMainWindow;
    // Shows a warning to the user; unset: a modal QUIHelper warning box.
    std::function<void(const QString &title, const QString &text)> warn;
    // Runs once the event loop is about to start (first instance only).
    std::function<void()> afterStart;
    // Called with the event-loop result before the restart decision.
    std::function<void(int loopResult)> beforeExit;
};

// Runs the program; returns the process exit code (0).
int runProgram(int &argc, char **argv, const ProgramHooks &hooks = ProgramHooks());
