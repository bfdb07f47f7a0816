/*
 * Keeps device passwords in one SQLite table, encrypted on the way in and decrypted on the way
 * out. open() has to succeed first: it fetches the key if none is set, opens the connection,
 * narrows the file modes and makes sure the table exists. After that selectAll(),
 * insertOrUpdateDevicePasswords() and deleteTheExpirationData() work on the shared connection db_.
 * The serial number is both the row's key and the context the protector binds a password to, so a
 * password cannot be read under another serial number. close() gives the connection back, and
 * open() can then start again.
 */
#include "database.h"

#include "config_files.h"
#include "quihelper.h"

#include "Logger.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sys/stat.h>

LOG_CATEGORY("main")

namespace
{
const QString kTableName = QStringLiteral("DevicePassword");
const QString kConnectionName = QStringLiteral("qt_sql_connection1");
// Times are stored as text and compared as text. This works because the fields run from year to
// second and are zero-padded: "09" sorts before "10", while "9" would not.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

struct Column {
    const char *name;
    const char *type;
};
// The order matters: selectAll() reads column 0 as the serial number and column 1 as the password.
// The stored text is longer than 20 characters, which SQLite accepts because it does not enforce
// the length in VARCHAR(20).
const Column kColumns[] = {
    {"SN", "VARCHAR(20) PRIMARY KEY"},
    {"Password", "VARCHAR(20)"},
    {"ModifyTime", "VARCHAR(30)"},
};

// Device data: only the owner may read the file and its folder.
void restrictAccess(const QString &dbPath)
{
    ::chmod(QFile::encodeName(QUIHelper::folderName(dbPath)).constData(), 0700);
    if (QFile::exists(dbPath)) {
        ::chmod(QFile::encodeName(dbPath).constData(), 0600);
    }
}
} // namespace

Database *Database::Instance()
{
    // Made once, thread-safely; destroyed at exit after the connection closed.
    static Database instance;
    return &instance;
}

QString Database::databasePath()
{
    return absoluteConfigPath(QStringLiteral("./config//quillet.db"));
}

// The protector starts with an empty key and so is invalid, which makes open() fetch the user's
// key unless setProtector() supplied a valid one before.
Database::Database() : protector_(QByteArray())
{
    info_.connMode = 0;
    info_.connName = kConnectionName;
    info_.dbName = databasePath();
    info_.hostName = QStringLiteral("127.0.0.1");
    info_.hostPort = 3306;
    QUIHelper::checkPath(QUIHelper::folderName(info_.dbName));
}

void Database::setProtector(const PasswordProtector &protector)
{
    protector_ = protector;
}

void Database::setDatabasePath(const QString &path)
{
    // An open connection would stay on the old file, and open() would return true for it without
    // looking at the new path.
    close();
    info_.dbName = path;
    QUIHelper::checkPath(QUIHelper::folderName(path));
}

bool Database::open()
{
    if (db_.isOpen()) {
        return true;
    }
    // A protector that is still invalid after this does not stop the opening: values in the clear
    // can be read, protected ones are skipped, and no password is written.
    if (!protector_.isValid()) {
        protector_ = PasswordProtector::forCurrentUser();
    }
    if (!DbHelper::initDatabase(false, QStringLiteral("SQLITE"), db_, info_)) {
        LOG_ERROR("(db) init data base fail");
        return false;
    }
    // The number in the log line: 1 when the connection did not open, 2 when the table could not
    // be created.
    int error = 0;
    if (!db_.open()) {
        error = 1;
    } else {
        restrictAccess(info_.dbName);
        // A value replaced or deleted is overwritten in the file, so a
        // password an older version kept in the clear does not linger in
        // free pages after it was protected.
        QSqlQuery(db_).exec(QStringLiteral("PRAGMA secure_delete = ON"));
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE TYPE='table' AND NAME=?"));
        query.addBindValue(kTableName);
        if (query.exec() && query.next() && query.value(0).toInt() > 0) {
            return true;
        }
        if (createTable()) {
            return true;
        }
        error = 2;
    }
    LOG_ERROR("(db) open throw %d", error);
    // Without the close the connection would stay open, and the next open() would report success
    // although there is no table.
    if (error == 2) {
        close();
    }
    return false;
}

void Database::close()
{
    if (db_.isValid()) {
        db_.close();
    }
    // Qt expects no QSqlDatabase object to refer to a connection that is removed, so the member is
    // emptied first.
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase::removeDatabase(kConnectionName);
    }
}

// Joins kColumns into "CREATE TABLE DevicePassword ( SN VARCHAR(20) PRIMARY KEY, Password
// VARCHAR(20), ModifyTime VARCHAR(30))". There is no IF NOT EXISTS, so it fails on an existing
// table; open() looks for the table first.
bool Database::createTable()
{
    QString sql = QStringLiteral("CREATE TABLE %1 (").arg(kTableName);
    bool first = true;
    for (const Column &column : kColumns) {
        if (!first) {
            sql += QLatin1Char(',');
        }
        first = false;
        sql += QStringLiteral(" %1 %2").arg(QLatin1String(column.name), QLatin1String(column.type));
    }
    sql += QLatin1Char(')');
    return DbHelper::execSql(sql, db_);
}

void Database::deleteTheExpirationData(int days)
{
    const QString cutOff = QDateTime::currentDateTime().addDays(-days).toString(kTimeFormat);
    // The comparison is strict: with days = 30, a row stamped exactly 30 days ago to the second
    // stays.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 < ?").arg(kTableName, QStringLiteral("ModifyTime"));
    if (!DbHelper::execSql(sql, QVariantList{cutOff}, db_)) {
        LOG_ERROR("(db) delete device expiration data fail");
    }
}

QList<QPair<QString, QString>> Database::selectAll()
{
    QList<QPair<QString, QString>> pairs;
    QSqlQuery query(db_);
    // A failed query gives an empty list, the same result as an empty table.
    if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(kTableName))) {
        return pairs;
    }
    while (query.next()) {
        const QString serialNumber = query.value(0).toString();
        QString password;
        if (!protector_.unprotect(query.value(1).toString(), serialNumber, &password)) {
            LOG_WARNING("(db) password of %s cannot be unprotected, skipped", qUtf8Printable(serialNumber));
            continue;
        }
        pairs.append(qMakePair(serialNumber, password));
    }
    return pairs;
}

// Writes the whole list in one transaction: a failing statement ends the loop and undoes the rows
// written before it. A serial number listed twice ends with its last password, because the SELECT
// already sees the earlier write.
void Database::insertOrUpdateDevicePasswords(QList<QPair<QString, QString>> &pairs)
{
    if (pairs.isEmpty()) {
        return;
    }
    const QString now = QDateTime::currentDateTime().toString(kTimeFormat);
    bool ok = db_.transaction();
    QSqlQuery select(db_);
    QSqlQuery insert(db_);
    QSqlQuery update(db_);
    QSqlQuery reprotect(db_);
    ok = ok && select.prepare(QStringLiteral("SELECT Password FROM %1 WHERE SN = ?").arg(kTableName)) &&
         insert.prepare(QStringLiteral("INSERT INTO %1 (SN, Password, ModifyTime) VALUES (?, ?, ?)").arg(kTableName)) &&
         update.prepare(QStringLiteral("UPDATE %1 SET Password = ?, ModifyTime = ? WHERE SN = ?").arg(kTableName)) &&
         reprotect.prepare(QStringLiteral("UPDATE %1 SET Password = ? WHERE SN = ?").arg(kTableName));
    for (const auto &pair : pairs) {
        if (!ok) {
            break;
        }
        const QString &serialNumber = pair.first;
        select.addBindValue(serialNumber);
        if (!select.exec()) {
            ok = false;
            break;
        }
        const bool exists = select.next();
        bool sameInTheClear = false;
        if (exists) {
            const QString stored = select.value(0).toString();
            QString current;
            if (protector_.unprotect(stored, serialNumber, &current) && current == pair.second) {
                // Same password: the row keeps its time. A value an older
                // version stored in the clear is protected in place.
                if (PasswordProtector::isProtected(stored)) {
                    continue;
                }
                sameInTheClear = true;
            }
        }
        // Releases the row just read before the same table is written; the prepared statement
        // stays usable for the next pair.
        select.finish();
        const QString protectedValue = protector_.protect(pair.second, serialNumber);
        if (protectedValue.isEmpty()) {
            LOG_ERROR("(db) password of %s cannot be protected, not stored", qUtf8Printable(serialNumber));
            // ok stays true here, so one password that cannot be encrypted does not undo the
            // others.
            continue;
        }
        // Picks one of three statements: reprotect leaves ModifyTime alone so that the row's
        // expiry does not move, update sets a new time, insert adds a row. The values below are
        // bound by position and must follow the placeholders of the chosen statement.
        QSqlQuery &write = sameInTheClear ? reprotect : exists ? update : insert;
        if (sameInTheClear) {
            write.addBindValue(protectedValue);
            write.addBindValue(serialNumber);
        } else if (exists) {
            write.addBindValue(protectedValue);
            write.addBindValue(now);
            write.addBindValue(serialNumber);
        } else {
            write.addBindValue(serialNumber);
            write.addBindValue(protectedValue);
            write.addBindValue(now);
        }
        ok = write.exec();
    }
    // The last pair may have left the loop with its SELECT still active, so it is finished before
    // the commit or rollback.
    select.finish();
    if (ok) {
        ok = db_.commit();
    }
    if (!ok) {
        const QString error = db_.lastError().text();
        db_.rollback();
        LOG_ERROR("(db) insert or update pwd err %s", qUtf8Printable(error));
    }
    restrictAccess(info_.dbName);
}
