// The widget tests' application object, made before the first test and
// destroyed after the last (the toolkit's shared pop-ups go with it).
#include "gui_test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

namespace
{

QTemporaryDir *folder = nullptr;

class GuiTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        folder = new QTemporaryDir;
        qputenv("PANEWORKS_APP_PATH", folder->path().toUtf8());
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
        delete folder;
        folder = nullptr;
    }

  private:
    int argc_ = 1;
    char name_[16] = "paneworks_test";
    char *argv_[2] = {name_, nullptr};
    QApplication *app_ = nullptr;
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

void send(QWidget *receiver, QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local = receiver->mapFromGlobal(global);
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

} // namespace

// Qt 5's platform plugins keep their screen objects past the application's
// end, and the xcb platform's D-Bus thread keeps a read buffer; under
// LeakSanitizer full stacks tell those from the toolkit's own allocations,
// and only leaks whose stack runs through those libraries are ignored.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libqxcb.so\nleak:libQt5XcbQpa.so\nleak:libdbus-1.so\n";
}

namespace guitest
{

QString appFolder()
{
    return folder ? folder->path() : QString();
}

void pressAt(QWidget *receiver, const QPoint &global, Qt::MouseButton button)
{
    send(receiver, QEvent::MouseButtonPress, global, button, button);
}

void dragTo(QWidget *receiver, const QPoint &global, Qt::MouseButtons buttons)
{
    send(receiver, QEvent::MouseMove, global, Qt::NoButton, buttons);
}

void releaseAt(QWidget *receiver, const QPoint &global, Qt::MouseButton button)
{
    send(receiver, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

} // namespace guitest
