/*
 * Sets up database connections for several kinds of database, runs statements on them and builds
 * SQL text in each kind's dialect. initDatabase first lets checkDatabase prepare the SQLite file
 * or probe the server, then configures the connection and leaves opening it to the caller. The
 * kKinds table supplies names, drivers and login defaults. Where a table, column or order text is
 * refused by its check, the method returns early with an empty, zero or unchanged result. The
 * default passwords are shared state behind a mutex.
 */
#include "db_helper.h"

#include "quihelper.h"
#include "sql_fragment.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTcpSocket>
#include <QTimer>
#include <QtDebug>

namespace
{

// One database kind. A null driver means initDatabase adds no connection for it, and a null port
// marks a kind without login defaults, for which user is null too.
struct KindRow {
    DbType type;
    const char *typeName;
    const char *displayName;
    const char *driver;
    const char *port;
    const char *user;
};

// The row order is the order of the names returned by getDbType(). A displayName in upper case
// must equal its typeName, because getDbType(const QString &) turns a displayed name back into its
// type that way.
const KindRow kKinds[] = {
    {DbType_Sqlite, "SQLITE", "Sqlite", "QSQLITE", nullptr, nullptr},
    {DbType_MySql, "MYSQL", "MySql", "QMYSQL", "3306", "root"},
    {DbType_PostgreSQL, "POSTGRESQL", "PostgreSQL", "QPSQL", "5432", "postgres"},
    {DbType_SqlServer, "SQLSERVER", "SqlServer", "QODBC", "1433", "sa"},
    {DbType_Oracle, "ORACLE", "Oracle", "QOCI", "1521", "system"},
    {DbType_KingBase, "KINGBASE", "KingBase", "QPSQL", "54321", "SYSTEM"},
    {DbType_Other, "OTHER", "Other", nullptr, nullptr, nullptr},
};

// The comparison is exact, so the name must already be in upper case. The getDbType and
// default-login methods convert it first; initDatabase passes its dbType on unchanged. Returns
// null for an unknown name.
const KindRow *kindByName(const QString &upperName)
{
    for (const KindRow &row : kKinds) {
        if (upperName == QLatin1String(row.typeName)) {
            return &row;
        }
    }
    return nullptr;
}

// Default passwords of the server kinds: settings of the toolkit, shipped
// with these values, replaceable by the application, never logged.
struct DefaultPasswords {
    // Held for each read and write of byKind, since both sides may run on different threads.
    QMutex mutex;
    QMap<QString, QString> byKind{{QStringLiteral("MYSQL"), QStringLiteral("kelp")},
                                  {QStringLiteral("POSTGRESQL"), QStringLiteral("580371")},
                                  {QStringLiteral("SQLSERVER"), QStringLiteral("580371")},
                                  {QStringLiteral("ORACLE"), QStringLiteral("580371")},
                                  {QStringLiteral("KINGBASE"), QStringLiteral("580371")}};
};

DefaultPasswords &defaultPasswords()
{
    // Created on first use, which the language makes thread-safe, so it does not depend on the
    // order of static initialisation.
    static DefaultPasswords passwords;
    return passwords;
}

// An ODBC connection-string value in braces, so ';', '=' or '{' inside it
// cannot start another attribute; a '}' inside is doubled.
QString braced(const QString &value)
{
    QString inner = value;
    // Doubling comes before the outer braces are added, otherwise the closing one would be doubled
    // as well: a}b becomes {a}}b}.
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

// Whether a text that goes into a statement as SQL passes its check; a
// refused text is logged (quoted, so that no part of it can pass for a log
// line of its own) and the statement is not built.
bool accepted(bool ok, const char *what, const QString &text)
{
    if (!ok) {
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).warning() << "DbHelper: refused" << what << text;
    }
    return ok;
}

bool tableAccepted(const QString &table)
{
    return accepted(DbHelper::isIdentifier(table), "table name", table);
}

bool columnsAccepted(const QString &columns)
{
    return accepted(paneworks::isSqlExpressionList(columns, paneworks::SqlListKind::Columns), "column text", columns);
}

bool orderAccepted(const QString &orderBy)
{
    return accepted(paneworks::isSqlExpressionList(orderBy, paneworks::SqlListKind::Order), "order text", orderBy);
}

// Returns the first column of each row as text and ignores further columns. A failed query gives
// an empty list without a log entry, so callers cannot tell it from a query without rows.
QStringList firstColumn(const QString &sql, QSqlDatabase db)
{
    QStringList values;
    QSqlQuery query(db);
    // Must be set before exec. The rows are read once from front to back, so the driver need not
    // keep them for going back.
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        return values;
    }
    while (query.next()) {
        values << query.value(0).toString();
    }
    return values;
}

void logFailure(const QSqlQuery &query, const QString &sql)
{
    QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).critical() << query.lastError().text() << sql;
}

} // namespace

// Returns false, with db untouched, when checkDatabase fails. On true the connection is configured
// but not open. With testOnly most kinds get no database name or a fixed one, so that the server
// can be tried before the real database exists.
bool DbHelper::initDatabase(bool testOnly, const QString &dbType, QSqlDatabase &db, const DbInfo &info)
{
    if (!checkDatabase(dbType, info)) {
        return false;
    }
    // With a nonzero connMode the connection goes through ODBC whatever the kind, and dbName is
    // the name of the data source.
    if (info.connMode != 0) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), info.connName);
        db.setDatabaseName(info.dbName);
    } else {
        const KindRow *kind = kindByName(dbType);
        if (kind && kind->driver) {
            db = QSqlDatabase::addDatabase(QLatin1String(kind->driver), info.connName);
        }
        // The options take whole seconds while timeout is in milliseconds: 2500 becomes 2. Below
        // 1000 the division would give 0, so the driver's own defaults stay. The one arg call
        // fills all four %1 places.
        if (dbType == QLatin1String("MYSQL") && info.timeout >= 1000) {
            const int seconds = info.timeout / 1000;
            db.setConnectOptions(QStringLiteral("MYSQL_OPT_RECONNECT=%1;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                                "MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                                     .arg(seconds));
        }
        if (dbType == QLatin1String("SQLSERVER")) {
            // The ODBC driver accepts a whole connection string in place of a data source name.
            db.setDatabaseName(getSqlServerConnString(testOnly, info));
        } else if (dbType == QLatin1String("ORACLE")) {
            db.setDatabaseName(QStringLiteral("orcl"));
        } else if (dbType == QLatin1String("KINGBASE")) {
            db.setDatabaseName(testOnly ? QStringLiteral("test") : info.dbName);
        } else if (!testOnly) {
            db.setDatabaseName(info.dbName);
        }
    }
    db.setHostName(info.hostName);
    db.setPort(info.hostPort);
    db.setUserName(info.userName);
    db.setPassword(info.userPwd);
    return true;
}

// For host db1 and port 1433 a test string is DRIVER={SQL SERVER};SERVER={db1,1433}. The full form
// adds database, user and password, each in braces so that a separator inside a value stays part
// of it.
QString DbHelper::getSqlServerConnString(bool testOnly, const DbInfo &info)
{
    QStringList parts;
    parts << QStringLiteral("DRIVER={SQL SERVER}");
    parts << QStringLiteral("SERVER=%1").arg(braced(QStringLiteral("%1,%2").arg(info.hostName).arg(info.hostPort)));
    if (!testOnly) {
        parts << QStringLiteral("DATABASE=%1").arg(braced(info.dbName));
        parts << QStringLiteral("UID=%1").arg(braced(info.userName));
        parts << QStringLiteral("PWD=%1").arg(braced(info.userPwd));
    }
    return parts.join(QLatin1Char(';'));
}

// For SQLite this makes sure the file is there, filling a missing or empty one from the database
// built into the application's resources. For a server it checks that the port answers, except for
// connMode 1, where the data source holds the address.
bool DbHelper::checkDatabase(const QString &dbType, const DbInfo &info)
{
    if (dbType == QLatin1String("SQLITE")) {
        const QFileInfo file(info.dbName);
        if (!file.exists() || file.size() == 0) {
            if (file.exists()) {
                // QFile::copy does not overwrite, so an empty file has to go before the copy.
                QFile::remove(info.dbName);
            }
            QFile::copy(QStringLiteral(":/%1.db").arg(appName()), info.dbName);
            QFile copy(info.dbName);
            if (copy.exists()) {
                // A resource copy arrives read-only; keep the rest of its mode.
                copy.setPermissions(copy.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        }
        return true;
    }
    if (info.connMode == 1) {
        return true;
    }
    return ipLive(info.hostName, info.hostPort, info.timeout);
}

// Tries a TCP connection and waits up to timeout milliseconds. A timeout below 1 skips the probe
// and counts as reachable. The wait runs a nested event loop, so other events of this thread,
// including the caller's own slots, can be handled before it returns.
bool DbHelper::ipLive(const QString &host, int port, int timeout)
{
    if (timeout < 1) {
        return true;
    }
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(host, static_cast<quint16>(port));
    timer.start(timeout);
    loop.exec();
    // Either signal may have ended the loop; the socket state tells which, as after a timeout it
    // is not connected.
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool DbHelper::execSql(const QString &sql, QSqlDatabase db)
{
    QSqlQuery query(db);
    if (query.exec(sql)) {
        return true;
    }
    logFailure(query, sql);
    return false;
}

// Binds the values in list order to the statement's positional placeholders, so they never become
// part of the SQL text. A failed prepare and a failed exec share the log call below, which records
// the statement with its placeholders.
bool DbHelper::execSql(const QString &sql, const QVariantList &values, QSqlDatabase db)
{
    QSqlQuery query(db);
    if (query.prepare(sql)) {
        for (const QVariant &value : values) {
            query.addBindValue(value);
        }
        if (query.exec()) {
            return true;
        }
    }
    logFailure(query, sql);
    return false;
}

void DbHelper::clearTable(const QString &table, const QString &dbType, QSqlDatabase db)
{
    if (!tableAccepted(table)) {
        return;
    }
    // SQLite has no truncate statement, so the rows are deleted and the table's autoincrement
    // counter is reset separately; without that, new ids would continue after the old ones.
    if (dbType.toUpper() == QLatin1String("SQLITE")) {
        execSql(QStringLiteral("delete from %1").arg(table), db);
        execSql(QStringLiteral("update sqlite_sequence set seq=0 where name='%1'").arg(escapeLiteral(table)), db);
    } else {
        execSql(QStringLiteral("truncate table %1").arg(table), db);
    }
}

// Uses plain delete, which works on each kind, and leaves automatic id counters as they are.
void DbHelper::clearTable(const QString &table, QSqlDatabase db)
{
    if (!tableAccepted(table)) {
        return;
    }
    execSql(QStringLiteral("delete from %1").arg(table), db);
}

// Returns 0 for a refused name, a failed query and an empty table alike: max() over no rows is
// NULL, which toInt() turns into 0.
int DbHelper::getMaxID(const QString &table, const QString &column, QSqlDatabase db)
{
    if (!tableAccepted(table) || !columnsAccepted(column)) {
        return 0;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select max(%1) from %2").arg(column, table)) || !query.next()) {
        return 0;
    }
    return query.value(0).toInt();
}

// createdAfter, in the form yyyy-MM-dd, matters only for Oracle. dbType is compared in upper case,
// and a kind without a query of its own gets the list from the Qt driver.
QStringList DbHelper::getTables(const QString &createdAfter, const QString &dbType, QSqlDatabase db)
{
    if (dbType == QLatin1String("POSTGRESQL") || dbType == QLatin1String("KINGBASE")) {
        return firstColumn(QStringLiteral("select tablename from pg_tables where schemaname = 'public'"), db);
    }
    if (dbType == QLatin1String("SQLSERVER")) {
        return firstColumn(QStringLiteral("select name from sys.tables"), db);
    }
    if (dbType == QLatin1String("ORACLE")) {
        const QString sql = QStringLiteral("select object_name,created from user_objects where object_type = "
                                           "'TABLE' and created > to_date('%1', 'yyyy-MM-dd')")
                                .arg(escapeLiteral(createdAfter));
        QStringList tables;
        for (const QString &name : firstColumn(sql, db)) {
            // Drops names containing '$', such as the BIN$ names that Oracle gives to dropped
            // tables in its recycle bin.
            if (!name.contains(QLatin1Char('$'))) {
                tables << name;
            }
        }
        return tables;
    }
    return db.tables(QSql::Tables);
}

void DbHelper::bindData(const QString &column, const QString &orderBy, const QString &table, QComboBox *box,
                        QSqlDatabase db)
{
    bindData(column, orderBy, table, QList<QComboBox *>{box}, db);
}

// Runs the query once and appends the values to each box. Existing items stay, so a caller that
// refills a box has to clear it first. Null boxes are skipped.
void DbHelper::bindData(const QString &column, const QString &orderBy, const QString &table,
                        const QList<QComboBox *> &boxs, QSqlDatabase db)
{
    if (!columnsAccepted(column) || !orderAccepted(orderBy) || !tableAccepted(table)) {
        return;
    }
    const QStringList values =
        firstColumn(QStringLiteral("select %1 from %2 order by %3").arg(column, table, orderBy), db);
    for (const QString &value : values) {
        for (QComboBox *box : boxs) {
            if (box) {
                box->addItem(value);
            }
        }
    }
}

// PostgreSQL folds unquoted names to lower case and Oracle to upper case, so the name is given in
// the form the catalogue stores. setTable loads no rows; the caller still has to call select().
void DbHelper::bindTable(const QString &dbType, QSqlTableModel *model, const QString &table)
{
    const QString upper = dbType.toUpper();
    if (upper == QLatin1String("POSTGRESQL") || upper == QLatin1String("KINGBASE")) {
        model->setTable(table.toLower());
    } else if (upper == QLatin1String("ORACLE")) {
        model->setTable(table.toUpper());
    } else {
        model->setTable(table);
    }
}

QString DbHelper::getDbType(const DbType &dbType)
{
    for (const KindRow &row : kKinds) {
        if (row.type == dbType) {
            return QLatin1String(row.typeName);
        }
    }
    return QStringLiteral("OTHER");
}

QStringList DbHelper::getDbType()
{
    static const QStringList names = [] {
        QStringList list;
        for (const KindRow &row : kKinds) {
            list << QLatin1String(row.displayName);
        }
        return list;
    }();
    return names;
}

DbType DbHelper::getDbType(const QString &dbType)
{
    const KindRow *kind = kindByName(dbType.toUpper());
    return kind ? kind->type : DbType_Other;
}

QStringList DbHelper::getConnMode()
{
    // The position in this list matches connMode: 0 connects directly, 1 through an ODBC data
    // source.
    static const QStringList modes = {QStringLiteral("直连数据库"), QStringLiteral("ODBC数据源")};
    return modes;
}

// For SQLite, Other and unknown names the three outputs keep what the caller put there, so they
// should be initialised beforehand.
void DbHelper::getDbDefaultInfo(const QString &dbType, QString &port, QString &user, QString &password)
{
    const QString upper = dbType.toUpper();
    const KindRow *kind = kindByName(upper);
    if (!kind || !kind->port) {
        return;
    }
    port = QLatin1String(kind->port);
    user = QLatin1String(kind->user);
    DefaultPasswords &passwords = defaultPasswords();
    QMutexLocker locker(&passwords.mutex);
    password = passwords.byKind.value(upper);
}

// Changes what later getDbDefaultInfo calls return, for this run of the program only. Returns
// false for kinds without a login, which keeps unused entries out of the map.
bool DbHelper::setDbDefaultPassword(const QString &dbType, const QString &password)
{
    const QString upper = dbType.toUpper();
    const KindRow *kind = kindByName(upper);
    if (!kind || !kind->port) {
        return false;
    }
    DefaultPasswords &passwords = defaultPasswords();
    QMutexLocker locker(&passwords.mutex);
    passwords.byKind.insert(upper, password);
    return true;
}

// An empty name stands for the application's own: name "log" gives db/log.db below appPath().
QString DbHelper::getDbDefaultFile(const QString &name)
{
    return QStringLiteral("%1/db/%2.db").arg(appPath(), name.isEmpty() ? appName() : name);
}

// One application name and folder for the whole toolkit (the folder may be
// set through PANEWORKS_APP_PATH).
QString DbHelper::appName()
{
    return QUIHelper::appName();
}

QString DbHelper::appPath()
{
    return QUIHelper::appPath();
}

QString DbHelper::getSelect1Sql(const DbType &dbType)
{
    // Oracle traditionally requires a from clause, for which it provides the one-row table dual.
    return dbType == DbType_Oracle ? QStringLiteral("select 1 from dual") : QStringLiteral("select 1");
}

// Builds a query for the first count rows and returns an empty string if a checked argument is
// refused or count is negative. For MySQL, table t, column id, no filter, order "id desc" and
// count 5 give: select id from t where 1=1 order by id desc limit 5.
QString DbHelper::getSelectCountSql(const DbType &dbType, const QString &table, const QString &columns,
                                    const QString &where, const QString &orderBy, int count)
{
    if (!tableAccepted(table) || !columnsAccepted(columns) || (!orderBy.isEmpty() && !orderAccepted(orderBy)) ||
        count < 0) {
        return QString();
    }
    // The condition that is always true lets a filter be attached with "and" without a separate
    // case for none.
    QString wherePart = QStringLiteral("where 1=1");
    if (!where.isEmpty()) {
        wherePart += QStringLiteral(" and ") + where;
    }
    const QString orderPart = orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + orderBy;
    QString pattern;
    if (dbType == DbType_SqlServer) {
        pattern = QStringLiteral("select top %5 %1 from %2 %3%4");
    } else if (dbType == DbType_Oracle) {
        // Oracle numbers rows before it sorts them, so the inner query sorts first and the outer
        // one cuts off by rownum.
        pattern = QStringLiteral("select %1 from (select %1 from %2 %3%4) where rownum <= %5 order by rownum asc");
    } else {
        pattern = QStringLiteral("select %1 from %2 %3%4 limit %5");
    }
    // One pass over the pattern, so text inside the arguments is never taken for a placeholder.
    return pattern.arg(columns, table, wherePart, orderPart, QString::number(count));
}

// Appends two conditions, so both ends are included. They begin with " and", so sql must already
// have a where clause. For SQLITE, column t, start a and end b this adds: and datetime(t) >= 'a'
// and datetime(t) <= 'b'. With a refused column sql stays unchanged.
void DbHelper::getBetweenDate(QString &sql, const QString &dbType, const QString &column, const QString &start,
                              const QString &end, bool plain)
{
    if (!columnsAccepted(column)) {
        return;
    }
    QString pattern;
    if (plain) {
        pattern = QStringLiteral(" and %1 %3 '%2'");
    } else if (dbType == QLatin1String("SQLITE")) {
        pattern = QStringLiteral(" and datetime(%1) %3 '%2'");
    } else if (dbType == QLatin1String("MYSQL")) {
        pattern = QStringLiteral(" and unix_timestamp(%1) %3 unix_timestamp('%2')");
    } else if (dbType == QLatin1String("POSTGRESQL") || dbType == QLatin1String("KINGBASE")) {
        pattern = QStringLiteral(" and to_timestamp(%1) %3 to_timestamp('%2')");
    } else if (dbType == QLatin1String("SQLSERVER")) {
        pattern = QStringLiteral(" and %1 %3 convert(varchar(100), '%2', 20)");
    } else if (dbType == QLatin1String("ORACLE")) {
        pattern = QStringLiteral(" and %1 %3 to_date('%2', 'yyyy-MM-dd hh24:mi:ss')");
    } else {
        pattern = QStringLiteral(" and %1 %3 '%2'");
    }
    // %1 is the column, %2 the escaped value and %3 the operator. arg returns a new string, so the
    // same pattern serves both ends.
    sql += pattern.arg(column, escapeLiteral(start), QStringLiteral(">="));
    sql += pattern.arg(column, escapeLiteral(end), QStringLiteral("<="));
}

// Rewrites a statement in SQLite style, in place, for the kind given by an upper-case dbType.
// Sizes on INTEGER, the AUTOINCREMENT keyword and the REAL(11,1) form are removed for each kind;
// the rest depends on dbType.
void DbHelper::checkSql(const QString &dbType, QString &sql)
{
    replaceColumnType(sql, QStringLiteral("INTEGER"));
    // Double quotes mark a string in MySQL by default, so quoting these column names there would
    // change their meaning.
    if (dbType != QLatin1String("MYSQL")) {
        replaceColumnName(sql, QStringLiteral("current"));
        replaceColumnName(sql, QStringLiteral("plan"));
    }
    sql.replace(QStringLiteral("REAL(11,1)"), QStringLiteral("REAL"));
    sql.remove(QStringLiteral(" AUTOINCREMENT"));
    if (dbType == QLatin1String("SQLSERVER")) {
        sql.replace(QStringLiteral("DROP TABLE IF EXISTS"), QStringLiteral("DROP TABLE"));
    } else if (dbType == QLatin1String("ORACLE")) {
        // Without IF EXISTS, dropping a table that is absent is an error, which the code running
        // the script has to expect.
        sql.replace(QStringLiteral("DROP TABLE IF EXISTS"), QStringLiteral("DROP TABLE"));
        // The semicolon separates statements in scripts and is not part of a single statement sent
        // to Oracle.
        sql.remove(QLatin1Char(';'));
    }
}

void DbHelper::replaceColumnType(QString &sql, const QString &type)
{
    if (!sql.contains(type)) {
        return;
    }
    // Removes the space first so that one pattern fits both spellings: "INTEGER (10)" becomes
    // "INTEGER(10)" and then "INTEGER".
    sql.replace(QStringLiteral("INTEGER ("), QStringLiteral("INTEGER("));
    const QRegularExpression pattern(QRegularExpression::escape(type) + QStringLiteral("\\(\\d+\\)"));
    const QRegularExpressionMatch match = pattern.match(sql);
    if (match.hasMatch()) {
        sql.replace(match.captured(0), type);
    }
}

// Quotes a column name that is also a keyword. Working on each comma-separated part lets a part
// with a longer name stay as it is: for plan, "id INTEGER,plan TEXT,plan_id INTEGER" changes only
// in its middle part, to "plan" in double quotes.
void DbHelper::replaceColumnName(QString &sql, const QString &name)
{
    if (!sql.contains(name)) {
        return;
    }
    QStringList parts = sql.split(QLatin1Char(','));
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    for (QString &part : parts) {
        if (!part.contains(name + QLatin1Char('_')) && !part.contains(QLatin1Char('_') + name) && part.contains(name)) {
            part.replace(name, quoted);
        }
    }
    sql = parts.join(QLatin1Char(','));
}

// True means the script line should be skipped. That covers blank and very short lines as well as
// comments and SQLite-only commands. The prefixes are case-sensitive and must stand at the very
// start of the line.
bool DbHelper::existNoSupportSql(const QString &line)
{
    if (line.size() < 5) {
        return true;
    }
    static const char *const prefixes[] = {"--", "PRAGMA", "BEGIN TRANSACTION", "COMMIT TRANSACTION",
                                           "DROP INDEX IF EXISTS"};
    for (const char *prefix : prefixes) {
        if (line.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return false;
}

// Accepts a plain name or one qualifier before it, such as t1 or main.t1. An empty text, a leading
// digit, a second dot, quotes and spaces are refused, so a name needing quotes cannot be used
// here.
bool DbHelper::isIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return identifier.match(name).hasMatch();
}

// Doubles single quotes for use inside a quoted SQL literal: it's becomes it''s. The caller adds
// the surrounding quotes and must escape only once, since a second pass would double them again.
QString DbHelper::escapeLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return escaped;
}

void DbHelper::debugDbInfo() {}
