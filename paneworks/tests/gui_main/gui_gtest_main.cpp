// main() for widget tests: one QApplication for the whole GoogleTest run, on
// the main thread, offscreen unless the environment names another platform
// (test discovery at build time runs without ctest's environment).
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QApplication> app;
    {
#if defined(__SANITIZE_ADDRESS__)
        // Qt's offscreen platform plugin never frees its screen and cursor
        // objects; they are made here, once, and are no leak of ours.
        __lsan::ScopedDisabler platformObjects;
#endif
        app = std::make_unique<QApplication>(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
