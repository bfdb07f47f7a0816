/*
 * Gives the tests one process-wide set-up: folders of their own, environment variables pointing
 * into them, and the QApplication. The static registration runs before main(), and the test
 * framework calls SetUp() before the first test and TearDown() after the last. Both share root,
 * from which the folder helpers build their paths.
 */
#include "app_test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
QTemporaryDir *root = nullptr;

class AppTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Kept if already set, so a run can choose another platform. This and the paths below must
        // be in place before the QApplication, which reads the platform as it is built.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        root = new QTemporaryDir;
        QDir(root->path()).mkpath(QStringLiteral("app"));
        QDir(root->path()).mkpath(QStringLiteral("home/.config"));
        qputenv("PANEWORKS_APP_PATH", (root->path() + QStringLiteral("/app")).toUtf8());
        qputenv("HOME", (root->path() + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (root->path() + QStringLiteral("/home/.config")).toUtf8());
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        // The application goes first, while its home folder still exists; deleting root removes
        // the folder from disk.
        delete app_;
        app_ = nullptr;
        delete root;
        root = nullptr;
    }

  private:
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are
    // members, not locals.
    int argc_ = 1;
    char name_[16] = "ipcquillet_test";
    char *argv_[2] = {name_, nullptr};
    QApplication *app_ = nullptr;
};

// The framework takes ownership of the environment and deletes it.
const auto *const registered = ::testing::AddGlobalTestEnvironment(new AppTestEnvironment);
} // namespace

// Full stacks let LeakSanitizer tell Qt's platform plugins, which keep their
// screens past the application's end, from the program's own allocations.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libdbus-1.so\n";
}

namespace apptest
{

QString appFolder()
{
    // Empty before SetUp() and after TearDown(), when root is null.
    return root ? root->path() + QStringLiteral("/app") : QString();
}

QString homeFolder()
{
    return root ? root->path() + QStringLiteral("/home") : QString();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray nestedListValue(int depth)
{
    QByteArray value("@Variant(");
    // The explicit 9 is needed, as the literal's first NUL would otherwise end it. A depth of 2
    // gives 9 + 2 * 9 + 9 = 36 bytes.
    const QByteArray level("\0\0\0\\t\0\0\0\x01", 9);
    value.reserve(value.size() + depth * level.size() + 10);
    for (int i = 0; i < depth; ++i) {
        value += level;
    }
    return value + QByteArray("\0\0\0\x02\0\0\0\x05)", 9);
}

} // namespace apptest
