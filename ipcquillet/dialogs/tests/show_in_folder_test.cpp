// Show in folder: the file manager on a private session bus receives the
// file's URL; without one the folder opener gets the file's folder; a missing
// file reaches neither.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "show_in_folder.h"

namespace
{
// Answers ShowItems on its own thread, as a real file manager in another
// process would, so the caller's blocking call is not waiting on itself.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    QStringList received;
  public slots:
    void ShowItems(const QStringList &uris, const QString &) { received = uris; }
};

class PrivateBus
{
  public:
    PrivateBus()
    {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address"),
                              QStringLiteral("--address=unix:path=") + dir_.path() + QStringLiteral("/bus")});
        daemon_.start();
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    QString address() const { return address_; }

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};
} // namespace

TEST(ShowInFolder, AsksTheFileManagerForTheFile)
{
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    QTemporaryDir files;
    const QString path = files.path() + QStringLiteral("/Example.xlsx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), QStringLiteral("caller"));
    ASSERT_TRUE(caller.isConnected());
    QStringList opened;
    const FolderOpener opener = [&opened](const QString &folder) {
        opened << folder;
        return true;
    };

    // Nobody serves the interface yet: the folder is opened instead.
    EXPECT_TRUE(showInFolder(path, caller, opener));
    EXPECT_EQ(opened, QStringList(files.path()));

    QThread serviceThread;
    serviceThread.start();
    FakeFileManager manager;
    manager.moveToThread(&serviceThread);
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("service"));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    opened.clear();
    EXPECT_TRUE(showInFolder(path, caller, opener));
    EXPECT_TRUE(opened.isEmpty());
    serviceThread.quit();
    serviceThread.wait();
    EXPECT_EQ(manager.received, QStringList(QUrl::fromLocalFile(path).toString()));

    EXPECT_FALSE(showInFolder(files.path() + QStringLiteral("/missing.xlsx"), caller, opener));
    EXPECT_FALSE(showInFolder(QString(), caller, opener));
    EXPECT_TRUE(opened.isEmpty());

    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
}

#include "show_in_folder_test.moc"
