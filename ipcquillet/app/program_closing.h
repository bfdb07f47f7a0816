#pragma once
// The end of the program when the user closes the main window. The window
// stays on screen, disabled and saying that the program is closing, until
// the process ends: a camera taking a firmware upgrade or a file keeps its
// session until its transfer has ended (at most kTransferWaitMs), and only
// then is the event loop asked to quit, which runs the stop steps. Closing
// the window again quits at once; the devices whose transfer has not ended
// are then logged by serial number (and again by the stop step that gives
// up on them).
//
// Threads: GUI thread.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class ProgramClosing : public QObject
{
    Q_OBJECT

  public:
    // Longest wait for running transfers before the program quits anyway.
    static constexpr int kTransferWaitMs = 15 * 60 * 1000;

    // Shows the closing state; `unfinished` is the number of devices whose
    // transfer still runs (0 once the program only stops its workers).
    using Show = std::function<void(int unfinished)>;

    // The program's one closing (a function-local static; no thread).
    static ProgramClosing &instance();

    // For the main window's close event: shows the closing state with
    // `show` and starts the end described above. The window must ignore the
    // close event (stay on screen); the event loop quits when it is time.
    void requestClose(const Show &show);
    bool isClosing() const { return closing_; }

    // Tests: what quitting does (default: QCoreApplication::quit), and a
    // fresh state.
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }
    void resetForTest();

  private:
    ProgramClosing();
    void poll();
    void quitNow();

    Show show_;
    std::function<void()> quit_;
    QTimer poll_;
    QElapsedTimer since_;
    bool closing_ = false;
    bool quitting_ = false;
};
