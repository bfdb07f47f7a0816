// The device-password database on real SQLite files: insert, keep and renew,
// the 7-day expiry, values stored in the clear by older versions, values that
// cannot be unprotected (another user's key, another row, tampering), a file
// that is not a database, and serial numbers with quotes. No password may
// appear in any log line or in the file.
#include "app_test_environment.h"
#include "database.h"
#include "log_capture.h"
#include "password_protector.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <sys/stat.h>

#include <functional>

namespace
{

// Two keys of the same valid length, 32 bytes, that differ in content. The fixture gives the first
// to the database; a value protected with the second must therefore fail to unprotect there.
const QByteArray kKeyA(32, 'a');
const QByteArray kKeyB(32, 'b');
// Year first and every part zero-padded, so comparing two of these strings as text orders them by
// time. The EXPECT_GT checks on ModifyTime rely on that.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

using Pairs = QList<QPair<QString, QString>>;

// A second connection to the same file, to look at and prepare rows directly.
class RawFile
{
  public:
    // The connection name is fixed, so only one RawFile may live at a time. Tests that need two
    // put the first in a block of its own, which ends it before the second takes the name.
    explicit RawFile(const QString &path)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db_.setDatabaseName(path);
        db_.open();
    }
    ~RawFile()
    {
        db_.close();
        // The member has to let go of the connection before removeDatabase: Qt warns that a
        // connection is still in use while a QSqlDatabase object refers to it.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    // Values are bound to the question marks in list order. A failing statement records a fatal
    // failure but returns only from here; the calling test goes on.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(db_);
        query.prepare(sql);
        for (const QVariant &v : values) {
            query.addBindValue(v);
        }
        ASSERT_TRUE(query.exec()) << qPrintable(sql);
    }
    QString value(const QString &sn, const char *column)
    {
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("SELECT %1 FROM DevicePassword WHERE SN = ?").arg(QLatin1String(column)));
        query.addBindValue(sn);
        if (!query.exec() || !query.next()) {
            return QStringLiteral("<none>");
        }
        return query.value(0).toString();
    }
    int rows()
    {
        // -1 means the count could not be read, so a missing table is not mistaken for an empty
        // one, which gives 0.
        QSqlQuery query(db_);
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM DevicePassword")) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }

  private:
    QSqlDatabase db_;
};

QString daysAgo(int days)
{
    return QDateTime::currentDateTime().addDays(-days).toString(kTimeFormat);
}

// Database is one object for the whole process, so each test points it at a file and key of its
// own and closes it at the end. Passwords go in through save(), which remembers them for the
// search in TearDown.
class PasswordDatabase : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The number keeps tests of one run apart; removing the file covers leftovers of an
        // earlier run under the same number. Path and protector are set here, but opening is left
        // to the test, since one test needs to put a bad file there first.
        path_ = apptest::appFolder() + QStringLiteral("/db/%1.db").arg(counter_++);
        QDir().mkpath(apptest::appFolder() + QStringLiteral("/db"));
        QFile::remove(path_);
        db()->setDatabasePath(path_);
        db()->setProtector(PasswordProtector(kKeyA));
    }
    void TearDown() override
    {
        // Closed before the file is read, so the search sees what the database left on disk. The
        // raw bytes are searched, not the rows, so a password left in a freed part of the file
        // counts too. A file that cannot be opened passes this check.
        db()->close();
        for (const QString &secret : secrets_) {
            EXPECT_FALSE(log_.contains(secret)) << "password in a log line";
            EXPECT_FALSE(QFile(path_).open(QIODevice::ReadOnly) && apptest::readFile(path_).contains(secret.toUtf8()))
                << "password in the clear in the file";
        }
    }
    static Database *db() { return Database::Instance(); }
    Pairs selectAll() { return db()->selectAll(); }
    void save(Pairs pairs)
    {
        // Noted before the database gets them, so the password is searched for even if storing it
        // goes wrong. Rows written through RawFile are not noted.
        for (const auto &p : pairs) {
            secrets_.append(p.second);
        }
        db()->insertOrUpdateDevicePasswords(pairs);
    }

    QString path_;
    QStringList secrets_;
    apptest::LogCapture log_;
    // Static because GoogleTest builds a new fixture object for each test; an ordinary member
    // would start at 0 every time and give all tests the same file.
    static int counter_;
};
int PasswordDatabase::counter_ = 0;

TEST_F(PasswordDatabase, OpenCreatesTableAndFileIsPrivate)
{
    ASSERT_TRUE(db()->open());
    EXPECT_TRUE(db()->open()) << "open twice";
    EXPECT_TRUE(selectAll().isEmpty());
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PasswordDatabase, InsertKeepAndRenew)
{
    ASSERT_TRUE(db()->open());
    // Taken once and kept, because the later check is for equality; a second call to daysAgo(3)
    // could fall into the next second.
    const QString threeDaysAgo = daysAgo(3);
    save(
        {{QStringLiteral("SN001"), QStringLiteral("pw-one-1")}, {QStringLiteral("SN002"), QStringLiteral("pw-two-2")}});
    {
        RawFile raw(path_);
        EXPECT_EQ(raw.rows(), 2);
        EXPECT_TRUE(PasswordProtector::isProtected(raw.value(QStringLiteral("SN001"), "Password")));
        // Make both rows older so that a renewal shows.
        raw.exec(QStringLiteral("UPDATE DevicePassword SET ModifyTime = ?"), {threeDaysAgo});
    }
    // Same password for SN001: kept, time included; new one for SN002: renewed.
    save(
        {{QStringLiteral("SN001"), QStringLiteral("pw-one-1")}, {QStringLiteral("SN002"), QStringLiteral("pw-two-3")}});
    RawFile raw(path_);
    // The kept time can be compared exactly. The renewed one is only known to be about now, so it
    // is compared with yesterday: the old value, three days back, would fail this.
    EXPECT_EQ(raw.value(QStringLiteral("SN001"), "ModifyTime"), threeDaysAgo);
    EXPECT_GT(raw.value(QStringLiteral("SN002"), "ModifyTime"), daysAgo(1));
    const Pairs all = selectAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.contains(qMakePair(QStringLiteral("SN001"), QStringLiteral("pw-one-1"))));
    EXPECT_TRUE(all.contains(qMakePair(QStringLiteral("SN002"), QStringLiteral("pw-two-3"))));
}

TEST_F(PasswordDatabase, SevenDayExpiry)
{
    ASSERT_TRUE(db()->open());
    // Saving stamps rows with the current time, so none would be expired yet. The ages are set
    // afterwards by direct updates: 8, 2 and 6 days.
    save({{QStringLiteral("OLD"), QStringLiteral("pw-old-8")},
          {QStringLiteral("RECENT"), QStringLiteral("pw-recent-2")},
          {QStringLiteral("EDGE"), QStringLiteral("pw-edge-6")}});
    {
        RawFile raw(path_);
        raw.exec(QStringLiteral("UPDATE DevicePassword SET ModifyTime = ? WHERE SN = 'OLD'"), {daysAgo(8)});
        raw.exec(QStringLiteral("UPDATE DevicePassword SET ModifyTime = ? WHERE SN = 'RECENT'"), {daysAgo(2)});
        raw.exec(QStringLiteral("UPDATE DevicePassword SET ModifyTime = ? WHERE SN = 'EDGE'"), {daysAgo(6)});
    }
    // With a limit of 7 days, the row aged 8 goes and those aged 2 and 6 stay. EDGE is one day
    // inside the limit, so the test does not depend on the seconds that pass while it runs.
    db()->deleteTheExpirationData(7);
    const Pairs all = selectAll();
    // Two rows left, neither of them OLD, can only be RECENT and EDGE.
    ASSERT_EQ(all.size(), 2);
    for (const auto &pair : all) {
        EXPECT_NE(pair.first, QStringLiteral("OLD"));
    }
}

TEST_F(PasswordDatabase, ClearRowsOfOlderVersions)
{
    ASSERT_TRUE(db()->open());
    const QString twoDaysAgo = daysAgo(2);
    {
        RawFile raw(path_);
        // Written around Database, so the password lands in the file without the marker that
        // protected values carry. The values follow the column order SN, Password, ModifyTime.
        raw.exec(QStringLiteral("INSERT INTO DevicePassword VALUES (?, ?, ?)"),
                 {QStringLiteral("CLEAR1"), QStringLiteral("legacy-1"), twoDaysAgo});
        raw.exec(QStringLiteral("INSERT INTO DevicePassword VALUES (?, ?, ?)"),
                 {QStringLiteral("CLEAR2"), QStringLiteral("legacy-2"), twoDaysAgo});
    }
    const Pairs all = selectAll();
    EXPECT_TRUE(all.contains(qMakePair(QStringLiteral("CLEAR1"), QStringLiteral("legacy-1"))));
    EXPECT_TRUE(all.contains(qMakePair(QStringLiteral("CLEAR2"), QStringLiteral("legacy-2"))));

    // Unchanged: protected in place, time kept. Changed: protected and renewed.
    save({{QStringLiteral("CLEAR1"), QStringLiteral("legacy-1")}, {QStringLiteral("CLEAR2"), QStringLiteral("new-2")}});
    RawFile raw(path_);
    EXPECT_TRUE(PasswordProtector::isProtected(raw.value(QStringLiteral("CLEAR1"), "Password")));
    EXPECT_EQ(raw.value(QStringLiteral("CLEAR1"), "ModifyTime"), twoDaysAgo);
    EXPECT_TRUE(PasswordProtector::isProtected(raw.value(QStringLiteral("CLEAR2"), "Password")));
    EXPECT_GT(raw.value(QStringLiteral("CLEAR2"), "ModifyTime"), daysAgo(1));
    // Once protected in place, the value must still read back as the same password, which shows
    // that it was bound to the right serial number.
    EXPECT_TRUE(selectAll().contains(qMakePair(QStringLiteral("CLEAR1"), QStringLiteral("legacy-1"))));
}

TEST_F(PasswordDatabase, ValuesThatCannotBeUnprotectedAreSkippedThenOverwritten)
{
    ASSERT_TRUE(db()->open());
    save({{QStringLiteral("OTHERUSER"), QStringLiteral("pw-b-1")}});
    save({{QStringLiteral("GOOD"), QStringLiteral("pw-a-1")}});
    {
        // OTHERUSER written with another user's key; MOVED carries GOOD's value
        // copied to another row; TAMPERED has one character changed; CUT is short.
        RawFile raw(path_);
        // The serial number is passed as the context, and here it is the right one, so the key is
        // the only thing that can make this value fail.
        const QString other = PasswordProtector(kKeyB).protect(QStringLiteral("pw-b-1"), QStringLiteral("OTHERUSER"));
        raw.exec(QStringLiteral("UPDATE DevicePassword SET Password = ? WHERE SN = 'OTHERUSER'"), {other});
        // The opposite case: the key is right, but the value was bound to GOOD, so it must not be
        // accepted in the row of MOVED.
        const QString good = raw.value(QStringLiteral("GOOD"), "Password");
        raw.exec(QStringLiteral("INSERT INTO DevicePassword VALUES (?, ?, ?)"),
                 {QStringLiteral("MOVED"), good, daysAgo(1)});
        QString tampered = good;
        // The last group of four base64 characters may hold padding or unused bits, so a change
        // there might decode to the same bytes. Six from the end lies in the group before it: with
        // 80 characters that is index 74, while the last group is 76 to 79.
        const int at = tampered.size() - 6;
        // Choosing between two letters makes sure the character really changes, even if it was an
        // A already.
        tampered[at] = tampered[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        raw.exec(QStringLiteral("INSERT INTO DevicePassword VALUES (?, ?, ?)"),
                 {QStringLiteral("TAMPERED"), tampered, daysAgo(1)});
        raw.exec(QStringLiteral("INSERT INTO DevicePassword VALUES (?, ?, ?)"),
                 {QStringLiteral("CUT"), PasswordProtector::kMarker + QStringLiteral("AAAA"), daysAgo(1)});
    }
    const Pairs all = selectAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first(), qMakePair(QStringLiteral("GOOD"), QStringLiteral("pw-a-1")));
    // Each skipped row must be reported by its serial number, while TearDown checks that the same
    // log holds no saved password.
    for (const char *sn : {"OTHERUSER", "MOVED", "TAMPERED", "CUT"}) {
        EXPECT_TRUE(log_.contains(QStringLiteral("(db) password of %1 cannot be unprotected").arg(QLatin1String(sn))))
            << sn;
    }

    // The user enters the password again: the unreadable value is replaced.
    save({{QStringLiteral("OTHERUSER"), QStringLiteral("pw-a-2")}});
    EXPECT_TRUE(selectAll().contains(qMakePair(QStringLiteral("OTHERUSER"), QStringLiteral("pw-a-2"))));
}

TEST_F(PasswordDatabase, SerialNumbersWithQuotesAreValues)
{
    ASSERT_TRUE(db()->open());
    // The single quote after the a would end a text literal if the number were pasted into the
    // statement, and the rest would then run as SQL. Bound as a value, it is just an odd serial
    // number.
    const QString odd = QStringLiteral("a'b\"c'); DROP TABLE DevicePassword;--");
    save({{odd, QStringLiteral("pw-q'\"-1")}, {QStringLiteral("plain"), QStringLiteral("pw-plain-1")}});
    // Saving the same number again takes the path for an existing row, and the expiry call below
    // takes the delete path. Two rows at the end show that the table survived and that the second
    // save replaced instead of adding.
    save({{odd, QStringLiteral("pw-q'\"-2")}});
    db()->deleteTheExpirationData(7);
    const Pairs all = selectAll();
    EXPECT_EQ(all.size(), 2);
    EXPECT_TRUE(all.contains(qMakePair(odd, QStringLiteral("pw-q'\"-2"))));
}

TEST_F(PasswordDatabase, NotADatabaseFailsToOpen)
{
    // A SQLite file begins with a fixed header text, which 4096 times x lacks. SQLite looks at the
    // header only when it first reads the file, so open() must notice an error that comes after
    // the connection itself was opened.
    ASSERT_TRUE(apptest::writeFile(path_, QByteArray(4096, 'x')));
    EXPECT_FALSE(db()->open());
    EXPECT_TRUE(log_.contains(QStringLiteral("(db) open throw 2")));
    EXPECT_TRUE(db()->selectAll().isEmpty());
}

TEST_F(PasswordDatabase, EmptySaveWritesNothing)
{
    ASSERT_TRUE(db()->open());
    save({});
    RawFile raw(path_);
    EXPECT_EQ(raw.rows(), 0);
}

TEST(PasswordProtectorTest, ProtectAndUnprotectTable)
{
    const PasswordProtector a(kKeyA);
    const PasswordProtector b(kKeyB);
    // Five bytes are not a valid key length. Such a protector can neither protect, which gives an
    // empty string, nor unprotect, which returns false.
    const PasswordProtector invalid(QByteArray(5, 'x'));
    const QString stored = a.protect(QString::fromUtf8("pässwörd 密码"), QStringLiteral("SN1"));
    ASSERT_TRUE(PasswordProtector::isProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("pässwörd")));
    // The same password under the same key and context is stored differently each time, so two
    // stored strings cannot tell whether the password is the same; they have to be unprotected
    // first.
    EXPECT_NE(stored, a.protect(QString::fromUtf8("pässwörd 密码"), QStringLiteral("SN1"))) << "nonce reused";

    struct Case {
        const char *name;
        // Only a reference, so the three protectors above must outlive the table.
        const PasswordProtector &protector;
        QString stored;
        QString context;
        bool ok;
        QString want;
    };
    // A value without the marker counts as a clear password and is returned as it is, while
    // anything behind the marker must decode and match key and context. An empty password is a
    // success with empty output, not a failure.
    const Case cases[] = {
        {"round trip", a, stored, QStringLiteral("SN1"), true, QString::fromUtf8("pässwörd 密码")},
        {"other key", b, stored, QStringLiteral("SN1"), false, QString()},
        {"other context", a, stored, QStringLiteral("SN2"), false, QString()},
        {"no key", invalid, stored, QStringLiteral("SN1"), false, QString()},
        {"cut", a, stored.left(stored.size() - 4), QStringLiteral("SN1"), false, QString()},
        {"not base64", a, PasswordProtector::kMarker + QStringLiteral("!!!!"), QStringLiteral("SN1"), false, QString()},
        {"marker only", a, PasswordProtector::kMarker, QStringLiteral("SN1"), false, QString()},
        {"clear value", a, QStringLiteral("plain"), QStringLiteral("SN1"), true, QStringLiteral("plain")},
        {"empty password", a, a.protect(QString(), QStringLiteral("SN1")), QStringLiteral("SN1"), true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a text that no case expects shows that a success really writes the result,
        // even when that result is empty.
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(c.protector.unprotect(c.stored, c.context, &out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.want);
        }
    }
    EXPECT_TRUE(invalid.protect(QStringLiteral("x"), QStringLiteral("SN1")).isEmpty());
}

TEST(PasswordProtectorTest, KeyOfTheCurrentUser)
{
    const QString path = PasswordProtector::keyFilePath();
    // Has to hold before the next line: if the path lay outside the test's home folder, the
    // removal would delete a real user's key.
    ASSERT_TRUE(path.startsWith(apptest::homeFolder()));
    QFile::remove(path);
    const PasswordProtector first = PasswordProtector::forCurrentUser();
    ASSERT_TRUE(first.isValid());
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The next start reads the same key; a loosened file is tightened again.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    const PasswordProtector second = PasswordProtector::forCurrentUser();
    QString out;
    // Protected by the first object and read by the second: this works only if both hold the same
    // key, so the second took it from the file instead of making a new one.
    EXPECT_TRUE(
        second.unprotect(first.protect(QStringLiteral("same"), QStringLiteral("c")), QStringLiteral("c"), &out));
    EXPECT_EQ(out, QStringLiteral("same"));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QFile::remove(path);
}

TEST(PasswordProtectorTest, UnusableKeyFileIsSetAsideAndReplacedWithOneWarning)
{
    const QString path = PasswordProtector::keyFilePath();
    const QDir folder = QFileInfo(path).absoluteDir();
    struct Case {
        const char *name;
        std::function<void()> damage;
    };
    // A usable key file is a regular file of 32 bytes. The cases give it 5, 0 and 33 bytes, a
    // folder, and a link whose target is not created here, so a check that follows the link finds
    // nothing.
    const QList<Case> cases = {
        {"too short", [&] { ASSERT_TRUE(apptest::writeFile(path, "short")); }},
        {"empty", [&] { ASSERT_TRUE(apptest::writeFile(path, QByteArray())); }},
        {"one byte too long", [&] { ASSERT_TRUE(apptest::writeFile(path, QByteArray(33, 'k'))); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a link", [&] { ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere")), path)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        // QDir::System is needed to list links whose target is missing, as in the last case.
        // Leftovers are cleared so that the count of one further down belongs to this round alone.
        const QStringList asideBefore =
            folder.entryList({QStringLiteral("password.key.damaged-*")}, QDir::AllEntries | QDir::System);
        for (const QString &old : asideBefore) {
            // QFile::remove does not delete a folder, which is what the folder case leaves behind,
            // so that one is removed with its content.
            if (!QFile::remove(folder.filePath(old)))
                QDir(folder.filePath(old)).removeRecursively();
        }
        const PasswordProtector before = PasswordProtector::forCurrentUser();
        const QString stored = before.protect(QStringLiteral("pw"), QStringLiteral("SN1"));
        // The name must be free again, because making a folder or a link fails where a file
        // already exists.
        QFile::remove(path);
        c.damage();

        apptest::LogCapture log;
        const PasswordProtector replaced = PasswordProtector::forCurrentUser();
        ASSERT_TRUE(replaced.isValid()) << "new passwords must be storable again";
        EXPECT_FALSE(replaced.unprotect(stored, QStringLiteral("SN1"), nullptr));
        const QString again = replaced.protect(QStringLiteral("pw"), QStringLiteral("SN1"));
        EXPECT_FALSE(again.isEmpty());
        struct stat st {
        };
        // lstat looks at the link itself. With stat, a link to a good key file would pass as a
        // regular file.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 32);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(folder.entryList({QStringLiteral("password.key.damaged-*")}, QDir::AllEntries | QDir::System).size(),
                  1)
            << "the damaged file is kept aside";

        // The next start reads the new key without a word.
        QString out;
        EXPECT_TRUE(PasswordProtector::forCurrentUser().unprotect(again, QStringLiteral("SN1"), &out));
        EXPECT_EQ(out, QStringLiteral("pw"));
        // The capture covers both starts, so exactly one line means that the replacement was
        // reported and the following start stayed silent.
        EXPECT_EQ(log.lines().filter(QStringLiteral("password key file")).size(), 1)
            << qPrintable(log.lines().join(QLatin1Char('\n')));
    }
    QFile::remove(path);
}

} // namespace
