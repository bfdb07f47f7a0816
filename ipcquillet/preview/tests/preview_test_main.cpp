// The preview's widgets need a GUI application (offscreen unless a platform is
// given) and the video library's stream-thread manager for the whole run.
#include <QApplication>
#include <gtest/gtest.h>

#include "framesmith.h"
#include "ipc_event.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    IPCEvent::registerMetaTypes();
    ::testing::InitGoogleTest(&argc, argv);
    if (!Framesmith::init())
        return 1;
    const int result = RUN_ALL_TESTS();
    Framesmith::release();
    return result;
}

// Qt 5's platform plugin keeps its screen objects past the application's end;
// only leaks whose stack runs through it or the font libraries are ignored.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}
