// Database helper: opens connections to several kinds of database server with
// one call, runs single statements (optionally with bound values) with error
// logging, builds a few statements with checked table names, checked column
// and order texts and escaped literals, and rewrites SQLite-dialect text for the other kinds. A connection
// is used only on the thread that created it; the functions hold no locks
// apart from the one guarding the default passwords.
#ifndef DB_HELPER_H
#define DB_HELPER_H

#include "paneworks_global.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QComboBox;
class QSqlTableModel;

enum DbType {
    DbType_Sqlite = 1,
    DbType_MySql = 2,
    DbType_PostgreSQL = 3,
    DbType_SqlServer = 4,
    DbType_Oracle = 5,
    DbType_KingBase = 6,
    DbType_Other = 255,
};

struct PANEWORKS_EXPORT DbInfo {
    int connMode = 0; // 0 direct to the server or file, otherwise an ODBC data source
    int timeout = 0;  // ms: reachability test and, from 1000 up, MySQL connection options
    QString connName; // Qt connection name
    QString dbName;   // SQLite file, database name or ODBC data source
    QString hostName;
    int hostPort = 0;
    QString userName;
    QString userPwd;
};

class PANEWORKS_EXPORT DbHelper
{
  public:
    // Configures db as a new connection (does not open it); false only when
    // checkDatabase fails.
    static bool initDatabase(bool testOnly, const QString &dbType, QSqlDatabase &db, const DbInfo &info);
    // The SQL Server ODBC connection string initDatabase uses: every value in
    // braces ("}" doubled), so no value can add or change an attribute.
    static QString getSqlServerConnString(bool testOnly, const DbInfo &info);
    // SQLite: a missing or empty file is replaced by the resource ":/<app>.db". Others: reachability.
    static bool checkDatabase(const QString &dbType, const DbInfo &info);
    // Whether a TCP connection to host:port comes up within timeout ms (true at once for timeout < 1).
    static bool ipLive(const QString &host, int port, int timeout);

    // Runs one statement; on failure logs the driver's error and the statement
    // text at critical level and returns false.
    static bool execSql(const QString &sql, QSqlDatabase db);
    // The same with positional values bound to the statement's "?" placeholders;
    // the values never appear in the log.
    static bool execSql(const QString &sql, const QVariantList &values, QSqlDatabase db);

    // Table names must be plain identifiers, column and order texts pass the
    // check of getSelectCountSql; otherwise nothing runs and the refusal is logged.
    static void clearTable(const QString &table, const QString &dbType, QSqlDatabase db);
    static void clearTable(const QString &table, QSqlDatabase db);
    static int getMaxID(const QString &table, const QString &column, QSqlDatabase db);
    static QStringList getTables(const QString &createdAfter, const QString &dbType, QSqlDatabase db);
    static void bindData(const QString &column, const QString &orderBy, const QString &table, QComboBox *box,
                         QSqlDatabase db);
    static void bindData(const QString &column, const QString &orderBy, const QString &table,
                         const QList<QComboBox *> &boxs, QSqlDatabase db);
    static void bindTable(const QString &dbType, QSqlTableModel *model, const QString &table);

    static QString getDbType(const DbType &dbType);
    static QStringList getDbType();
    static DbType getDbType(const QString &dbType);
    static QStringList getConnMode();

    // Default port, user and password of a kind of server ("SQLITE" and
    // unknown kinds leave the outputs as they are).
    static void getDbDefaultInfo(const QString &dbType, QString &port, QString &user, QString &password);
    // The default passwords are toolkit settings: the application may replace
    // them (kind as a type name in any case; SQLITE and unknown kinds are refused).
    static bool setDbDefaultPassword(const QString &dbType, const QString &password);
    static QString getDbDefaultFile(const QString &name);

    // The same application name and folder as QUIHelper's.
    static QString appName();
    static QString appPath();

    static QString getSelect1Sql(const DbType &dbType);
    // Empty when table is not a plain identifier, columns or orderBy not an
    // expression list over identifiers and function calls ("count(*)"; no
    // quotes, ";", comments or subqueries), or count is negative; a refused
    // text is logged. where is the caller's own SQL condition and goes in as it is.
    static QString getSelectCountSql(const DbType &dbType, const QString &table, const QString &columns,
                                     const QString &where, const QString &orderBy, int count);
    // Appends a date-range condition; start and end are escaped as SQL literals.
    // A column text refused as by getSelectCountSql appends nothing.
    static void getBetweenDate(QString &sql, const QString &dbType, const QString &column, const QString &start,
                               const QString &end, bool plain = false);

    static void checkSql(const QString &dbType, QString &sql);
    static void replaceColumnType(QString &sql, const QString &type);
    static void replaceColumnName(QString &sql, const QString &name);
    static bool existNoSupportSql(const QString &line);

    // A plain identifier ("name" or "schema.name", letters, digits and "_", not starting with a digit).
    static bool isIdentifier(const QString &name);
    // The text as an SQL string literal body: every "'" doubled.
    static QString escapeLiteral(const QString &text);

    static void debugDbInfo();
};

#endif
