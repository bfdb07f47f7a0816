// Linux layer of the QUIHelper helpers: XDG autostart entry, the clock tool
// (a recording stand-in for timedatectl on PATH), the video driver from a
// sysfs tree in a temporary root.
#include "drm_video_driver_linux.h"
#include "quihelper.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A file that cannot be opened reads as empty, the same as one without content. Tests that need a
// file to be absent therefore ask QFile::exists instead.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. The assertion leaves only this helper, not the calling test,
// and needs the void return type.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Points an environment variable elsewhere for one scope.
class ScopedEnv
{
  public:
    // The old value and whether there was one are saved in the initialisers, before the body
    // overwrites the variable. Only the pointer to the name is kept, so the name must outlive the
    // object; the string literals used here do.
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again: putting back an empty value would leave it
        // set.
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char *name_;
    QByteArray old_;
    // Needed beside old_, since qgetenv gives an empty array for an unset variable as well as for
    // an empty one.
    bool had_;
};

} // namespace

TEST(QUIHelperAutostart, EntryWrittenQuotedAndHidden)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Declared after the folder, so the variable is restored before the folder it points to is
    // deleted.
    ScopedEnv env("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString entry = config.path() + QStringLiteral("/autostart/IPCQuillet.desktop");

    struct Row {
        const char *path;
        // The text expected in the file, after two rounds of escaping: a backslash goes before
        // each quote, dollar, backtick or backslash, then every backslash is doubled. One
        // backslash in the path thus becomes four, and a dollar gets two in front. A percent sign
        // is doubled because a single one starts a field code in Exec.
        const char *exec;
    } rows[] = {
        {"/opt/ipcquillet/ipcquillet", "Exec=\"/opt/ipcquillet/ipcquillet\"\n"},
        {"/opt/my tools/ipc quillet", "Exec=\"/opt/my tools/ipc quillet\"\n"},
        {"/opt/a\"b$c`d", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d\"\n"},
        {"/opt/back\\slash", "Exec=\"/opt/back\\\\\\\\slash\"\n"},
        {"/opt/100%/run", "Exec=\"/opt/100%%/run\"\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        // All rows write the same entry, so each call has to replace the one before.
        QUIHelper::runWithSystem(QStringLiteral("IPCQuillet"), QString::fromUtf8(row.path), true);
        const QByteArray text = readAll(entry);
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=IPCQuillet\n")) << text.constData();
        EXPECT_TRUE(text.contains(row.exec)) << text.constData();
        EXPECT_TRUE(text.contains("Hidden=false\n"));
    }

    QUIHelper::runWithSystem(QStringLiteral("IPCQuillet"), QStringLiteral("/opt/ipcquillet/ipcquillet"), false);
    const QByteArray hidden = readAll(entry);
    EXPECT_TRUE(hidden.contains("Hidden=true\n")) << "switching off keeps the entry, hidden";
    EXPECT_TRUE(hidden.contains("Exec=\"/opt/ipcquillet/ipcquillet\"\n"));
}

TEST(QUIHelperAutostart, NamesThatAreNoPlainFileNameWriteNothing)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The configuration folder lies one level down, so an entry that climbs out of it still lands
    // inside the temporary folder, where the checks below look for it.
    ScopedEnv env("XDG_CONFIG_HOME", (config.path() + QStringLiteral("/inner")).toUtf8());
    for (const char *name : {"", ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(name);
        QUIHelper::runWithSystem(QString::fromUtf8(name), QStringLiteral("/bin/true"), true);
    }
    EXPECT_FALSE(QFile::exists(config.path() + QStringLiteral("/escape.desktop")));
    EXPECT_FALSE(QFile::exists(config.path() + QStringLiteral("/inner/escape.desktop")));
    // The list is also empty if the autostart folder was never created, so either outcome passes.
    EXPECT_TRUE(QDir(config.path() + QStringLiteral("/inner/autostart")).entryList(QDir::Files).isEmpty());
}

TEST(QUIHelperClock, ArgumentListOnlyForDigitParts)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("calls"));
    const QString tool = bin.filePath(QStringLiteral("timedatectl"));
    writeText(tool, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '%1'; done\necho >> '%1'\n")
                        .arg(record)
                        .toUtf8());
    // Without the execute permission findExecutable would not accept the script.
    QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // PATH holds nothing but this folder. The script still runs, as it names /bin/sh in full and
    // uses only printf and echo, which common shells have built in.
    ScopedEnv path("PATH", bin.path().toUtf8());
    // Never let the real tool run from a test.
    ASSERT_EQ(QStandardPaths::findExecutable(QStringLiteral("timedatectl")), tool);

    struct Row {
        const char *parts[6];
        bool runs;
    } rows[] = {
        {{"2024", "3", "1", "9", "05", "00"}, true},         {{"2024", "3", "1", "9", "05", "0a"}, false},
        {{"2024", " 3", "1", "9", "05", "00"}, false},       {{"2024", "3", "1", "9", "", "00"}, false},
        {{"2024;reboot", "3", "1", "9", "05", "00"}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.parts[0]);
        // The tool appends to the record, so a call from an earlier row must not be left in it.
        QFile::remove(record);
        QUIHelper::setSystemDateTime(QString::fromUtf8(row.parts[0]), QString::fromUtf8(row.parts[1]),
                                     QString::fromUtf8(row.parts[2]), QString::fromUtf8(row.parts[3]),
                                     QString::fromUtf8(row.parts[4]), QString::fromUtf8(row.parts[5]));
        if (row.runs) {
            // The parts are joined as given, with no padding: month "3" stays one digit and minute
            // "05" keeps its zero. The record is read at once, so the tool must have finished when
            // setSystemDateTime returns.
            EXPECT_EQ(readAll(record), QByteArray("[set-time][2024-3-1 9:05:00]\n"));
        } else {
            // One part that is empty or holds anything but digits, even a leading space, keeps the
            // tool from being started at all.
            EXPECT_FALSE(QFile::exists(record));
        }
    }
}

TEST(DrmVideoDriver, SysfsTreesInATemporaryRoot)
{
    struct Card {
        const char *card;
        const char *driverLink; // "" = no driver link
        const char *uevent;
    };
    struct Row {
        const char *name;
        // The highest card number decides both results. In the fourth row card10 comes after
        // card2, so nouveau wins; in text order card10 would come first and simpledrm would win.
        // Names with a connector suffix do not count. With no cards the answer is true with an
        // empty adapter name.
        std::vector<Card> cards;
        bool real;
        const char *adapter;
    } rows[] = {
        {"basic display only", {{"card0", "simpledrm", "DRIVER=simpledrm\n"}}, false, "simpledrm"},
        {"real driver with PCI id", {{"card0", "i915", "DRIVER=i915\nPCI_ID=8086:3E92\n"}}, true, "i915 (8086:3E92)"},
        {"later card wins", {{"card0", "amdgpu", "PCI_ID=1002:67DF\n"}, {"card1", "efifb", ""}}, false, "efifb"},
        {"numeric order, connectors skipped",
         {{"card10", "nouveau", ""}, {"card2", "simpledrm", ""}, {"card10-HDMI-A-1", "vesafb", ""}},
         true,
         "nouveau"},
        {"driver from uevent only", {{"card0", "", "DRIVER=virtio_gpu\n"}}, true, "virtio_gpu"},
        {"nothing read", {}, true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(root.path() + QStringLiteral("/sys/class/drm"));
        for (const Card &card : row.cards) {
            const QString device = root.path() + QStringLiteral("/sys/class/drm/%1/device").arg(card.card);
            QDir().mkpath(device);
            // The driver is known by the last part of the link's target. Without a link the name
            // has to come from the DRIVER line in uevent.
            if (*card.driverLink) {
                const QString target = root.path() + QStringLiteral("/sys/bus/pci/drivers/%1").arg(card.driverLink);
                QDir().mkpath(target);
                ASSERT_TRUE(QFile::link(target, device + QStringLiteral("/driver")));
            }
            writeText(device + QStringLiteral("/uevent"), card.uevent);
        }
        // New for each row, so a name left from the row before cannot satisfy the check.
        QString adapter;
        EXPECT_EQ(DrmVideoDriver::find(root.path(), adapter), row.real);
        EXPECT_EQ(adapter, QString::fromUtf8(row.adapter));
    }
}
