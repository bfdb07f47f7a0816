// Database helper on real SQLite files in a temporary folder, connection
// set-up for the server kinds, statement builders and dialect rewriting.
#include "db_helper.h"
#include "gui_test_environment.h"

#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace
{

// Qt keeps connections in one process-wide table, and adding a name twice replaces the earlier
// connection, so each test object takes a fresh number.
std::atomic<int> connectionCounter{0};

// A uniquely named connection, removed at the end of the scope.
struct Connection {
    QString name = QStringLiteral("dbhelper_test_%1").arg(connectionCounter++);
    QSqlDatabase db;

    // The member handle is replaced by an empty one first, since removeDatabase() complains while
    // a handle is in use. Queries and models on this connection should be declared after the
    // Connection, so that they are destroyed before it. If the name was never registered, the
    // removal does nothing.
    ~Connection()
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

// Fills only the two fields that SQLite needs; the others keep the defaults of DbInfo.
DbInfo sqliteInfo(const QString &file, const QString &connName)
{
    DbInfo info;
    info.connName = connName;
    info.dbName = file;
    return info;
}

// Collects the critical-level and the warning messages written while it lives.
struct MessageCapture {
    // Qt's message handler is a plain function without a context pointer, so the texts are
    // gathered in static lists, not in members.
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    static QStringList &warnings()
    {
        static QStringList list;
        return list;
    }
    // Replaces the normal output: messages of other levels are dropped, and nothing is passed on
    // to the previous handler.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtCriticalMsg) {
            messages() << text;
        } else if (type == QtWarningMsg) {
            warnings() << text;
        }
    }
    QtMessageHandler previous;
    // The lists are shared by all objects of this type, so they are emptied here to let each
    // capture count from zero. A nested capture would also erase what the outer one has gathered.
    MessageCapture() : previous(qInstallMessageHandler(handler))
    {
        messages().clear();
        warnings().clear();
    }
    // Captures have to end in the reverse order of their creation for the right handler to be
    // restored, which block scopes guarantee.
    ~MessageCapture() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(DbHelperSqlite, MissingAndEmptyFiles)
{
    // Declared before the connections, so the folder is deleted only after they have been closed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        const char *name;
        bool exists;
        QByteArray content;
        bool fromResource; // the test program carries ":/<its name>.db"
    } rows[] = {
        {"missing file gets the resource copy", false, "", true},
        {"empty file is replaced by the resource copy", true, "", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = dir.filePath(QStringLiteral("quillet.db"));
        // Both rows use the same path, so the database left by the previous pass has to go first.
        QFile::remove(file);
        if (row.exists) {
            QFile empty(file);
            // Opening for writing is enough to create a file of zero bytes; it is closed when the
            // block ends, before the helper looks at it.
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        Connection conn;
        ASSERT_TRUE(DbHelper::initDatabase(false, QStringLiteral("SQLITE"), conn.db, sqliteInfo(file, conn.name)));
        EXPECT_EQ(conn.db.driverName(), QStringLiteral("QSQLITE"));
        EXPECT_EQ(conn.db.databaseName(), file);
        ASSERT_TRUE(conn.db.open());
        QSqlQuery query(conn.db);
        // SQLite would also open a new, empty database without complaint. Only a query on a
        // shipped table proves that the copy took place.
        ASSERT_TRUE(query.exec(QStringLiteral("select count(*) from DevicePassword")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1) << "the shipped database has one row";
        // Files copied out of a Qt resource are read-only, so the helper has to add the write
        // permission for the database to be usable.
        EXPECT_TRUE(QFile(file).permissions() & QFileDevice::WriteOwner);
    }
}

TEST(DbHelperSqlite, FileWithContentIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("kept.db"));
    {
        // This first connection lives in its own block, so the file is closed and released before
        // the helper sees it.
        Connection conn;
        conn.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn.name);
        conn.db.setDatabaseName(kept);
        ASSERT_TRUE(conn.db.open());
        ASSERT_TRUE(DbHelper::execSql(QStringLiteral("create table T (a)"), conn.db));
        conn.db.close();
    }
    // Taken before the helper runs and compared at the end with a new QFileInfo, because an
    // existing one may return a cached size.
    const qint64 size = QFileInfo(kept).size();
    Connection conn;
    ASSERT_TRUE(DbHelper::initDatabase(false, QStringLiteral("SQLITE"), conn.db, sqliteInfo(kept, conn.name)));
    ASSERT_TRUE(conn.db.open());
    // T as the only table shows that the resource copy, which has a DevicePassword table, did not
    // replace the file.
    EXPECT_EQ(conn.db.tables(), QStringList{QStringLiteral("T")});
    EXPECT_EQ(QFileInfo(kept).size(), size);
}

TEST(DbHelperSqlite, StatementsBoundValuesAndLogging)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Connection conn;
    conn.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn.name);
    conn.db.setDatabaseName(dir.filePath(QStringLiteral("t.db")));
    ASSERT_TRUE(conn.db.open());
    // AUTOINCREMENT matters here: it makes SQLite keep the sqlite_sequence table, which the checks
    // on getTables() and clearTable() further down rely on.
    ASSERT_TRUE(DbHelper::execSql(
        QStringLiteral("create table DevicePassword (ID INTEGER PRIMARY KEY AUTOINCREMENT, SN, Password, ModifyTime)"),
        conn.db));

    // A value holding quotes and SQL goes in whole, as data.
    const QString hostile = QStringLiteral("pa'ss\"); drop table DevicePassword; --");
    ASSERT_TRUE(
        DbHelper::execSql(QStringLiteral("insert into DevicePassword (SN, Password, ModifyTime) values (?, ?, ?)"),
                          {QStringLiteral("SN001"), hostile, QStringLiteral("2024-03-01 10:00:00")}, conn.db));
    ASSERT_TRUE(DbHelper::execSql(
        QStringLiteral("insert into DevicePassword (SN, Password, ModifyTime) values (?, ?, ?)"),
        {QStringLiteral("SN002"), QStringLiteral("x"), QStringLiteral("2024-03-05 10:00:00")}, conn.db));
    // Declared after conn and therefore destroyed before it, as the removal of the connection
    // requires.
    QSqlQuery query(conn.db);
    ASSERT_TRUE(query.exec(QStringLiteral("select Password from DevicePassword where SN = 'SN001'")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), hostile);
    // Two rows were inserted into a new table, so the highest ID is 2.
    EXPECT_EQ(DbHelper::getMaxID(QStringLiteral("DevicePassword"), QStringLiteral("ID"), conn.db), 2);

    // A failed statement: false and one critical line with the error and the
    // statement, never the bound values.
    {
        MessageCapture capture;
        // The table does not exist, so the statement fails; its bound value stands for data that
        // must not reach the log.
        EXPECT_FALSE(DbHelper::execSql(QStringLiteral("insert into Missing values (?)"),
                                       {QStringLiteral("secret-value")}, conn.db));
        // The overload without bound values has to log in the same way.
        EXPECT_FALSE(DbHelper::execSql(QStringLiteral("select nonsense from"), conn.db));
        ASSERT_EQ(MessageCapture::messages().size(), 2);
        EXPECT_TRUE(MessageCapture::messages().at(0).contains(QStringLiteral("insert into Missing values (?)")));
        EXPECT_FALSE(MessageCapture::messages().at(0).contains(QStringLiteral("secret-value")));
        EXPECT_TRUE(MessageCapture::messages().at(1).contains(QStringLiteral("\"select nonsense from\"")));
    }

    // Date range on SQLite, with a hostile bound escaped as a literal.
    QString sql = QStringLiteral("select SN from DevicePassword where 1=1");
    // The helper appends " and ..." to the text it is given, which is why the statement already
    // ends in "where 1=1". The range covers SN001 of March 1 and leaves out SN002 of March 5.
    DbHelper::getBetweenDate(sql, QStringLiteral("SQLITE"), QStringLiteral("ModifyTime"),
                             QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("2024-03-02 00:00:00"));
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("SN001"));
    EXPECT_FALSE(query.next());
    sql = QStringLiteral("select count(*) from DevicePassword where 1=1");
    // If the quote in this bound ended the literal, the rest would become SQL of its own. Doubled,
    // it stays part of the text, and no date sorts at or after a text that starts with x.
    DbHelper::getBetweenDate(sql, QStringLiteral("SQLITE"), QStringLiteral("ModifyTime"),
                             QStringLiteral("x' or '1'='1"), QStringLiteral("y"));
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0) << "the bound stays a text";

    QComboBox box;
    // The descending order puts SN002 first, so the item check below also proves that the order
    // text was used.
    DbHelper::bindData(QStringLiteral("SN"), QStringLiteral("SN desc"), QStringLiteral("DevicePassword"), &box,
                       conn.db);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("SN002"));
    {
        MessageCapture capture;
        // The box still holds its two entries afterwards, so a refusal must come before the box is
        // cleared.
        DbHelper::bindData(QStringLiteral("SN"), QStringLiteral("SN; drop table DevicePassword"),
                           QStringLiteral("DevicePassword"), &box, conn.db);
        EXPECT_EQ(box.count(), 2) << "an order text that ends the statement runs nothing";
        ASSERT_EQ(MessageCapture::warnings().size(), 1) << "the refusal is logged";
        EXPECT_TRUE(MessageCapture::warnings().at(0).contains(QStringLiteral("SN; drop table DevicePassword")));
    }
    // Expressions over columns and function calls are SQL the helper takes.
    box.clear();
    DbHelper::bindData(QStringLiteral("lower(SN) || '-' || count(*)"), QStringLiteral("SN"),
                       QStringLiteral("DevicePassword"), &box, conn.db);
    EXPECT_EQ(box.count(), 0) << "a quoted literal is refused";
    // An aggregate without grouping returns a single row, so the box gets one entry with the
    // number of rows, 2.
    DbHelper::bindData(QStringLiteral("count(*)"), QStringLiteral("count(*) desc"), QStringLiteral("DevicePassword"),
                       &box, conn.db);
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), QStringLiteral("2"));
    box.clear();
    // The order goes by length: SN001 carries the long password with quotes and SN002 only "x", so
    // SN001 comes first and lower() turns it into "sn001".
    DbHelper::bindData(QStringLiteral("lower(SN) as sn"), QStringLiteral("length(Password) desc, ID"),
                       QStringLiteral("DevicePassword"), &box, conn.db);
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("sn001")) << "the longer password first";
    // The column argument may be an expression too: the highest ID is 2, and 2 * 10 is 20.
    EXPECT_EQ(DbHelper::getMaxID(QStringLiteral("DevicePassword"), QStringLiteral("ID * 10"), conn.db), 20);

    // sqlite_sequence is SQLite's own table and is listed along with the created one; the
    // comparison also fixes the order.
    EXPECT_EQ(DbHelper::getTables(QString(), QStringLiteral("SQLITE"), conn.db),
              (QStringList{QStringLiteral("DevicePassword"), QStringLiteral("sqlite_sequence")}));

    // The name is refused as a whole. The table before the semicolon keeps its rows as well, so
    // the highest ID is still 2.
    DbHelper::clearTable(QStringLiteral("DevicePassword; drop table x"), QStringLiteral("SQLITE"), conn.db);
    EXPECT_EQ(DbHelper::getMaxID(QStringLiteral("DevicePassword"), QStringLiteral("ID"), conn.db), 2);
    // The kind is written in lower case on purpose: it is matched without regard to case.
    DbHelper::clearTable(QStringLiteral("DevicePassword"), QStringLiteral("sqlite"), conn.db);
    // An empty table gives 0, not an error.
    EXPECT_EQ(DbHelper::getMaxID(QStringLiteral("DevicePassword"), QStringLiteral("ID"), conn.db), 0);
    // Deleting rows does not reset an AUTOINCREMENT counter, so clearTable() has to do that in
    // addition; the next row would get ID 1 again.
    ASSERT_TRUE(query.exec(QStringLiteral("select seq from sqlite_sequence where name = 'DevicePassword'")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0) << "the row counter starts again";

    QSqlTableModel model(nullptr, conn.db);
    // Oracle stores unquoted names in upper case, so the helper converts the table name for that
    // kind only. The connection underneath is still SQLite; just the name handed to the model is
    // checked.
    DbHelper::bindTable(QStringLiteral("oracle"), &model, QStringLiteral("DevicePassword"));
    EXPECT_EQ(model.tableName(), QStringLiteral("DEVICEPASSWORD"));
    DbHelper::bindTable(QStringLiteral("SQLITE"), &model, QStringLiteral("DevicePassword"));
    EXPECT_EQ(model.tableName(), QStringLiteral("DevicePassword"));
}

// In an ODBC connection string a value in braces may contain separators, and only a closing brace
// inside it has to be doubled. The password a}b{c therefore becomes {a}}b{c}, with its opening
// brace unchanged.
TEST(DbHelperConnections, SqlServerConnectionStringIsBraceQuoted)
{
    DbInfo info;
    info.hostName = QStringLiteral("127.0.0.1");
    info.hostPort = 1433;
    info.dbName = QStringLiteral("cams");
    info.userName = QStringLiteral("sa");
    struct Row {
        const char *name;
        // When true, the string has to stop after the server, without database, user or password.
        bool testOnly;
        const char *password;
        const char *expected;
    } rows[] = {
        {"test connection: driver and server only", true, "x", "DRIVER={SQL SERVER};SERVER={127.0.0.1,1433}"},
        {"plain", false, "580371", "DRIVER={SQL SERVER};SERVER={127.0.0.1,1433};DATABASE={cams};UID={sa};PWD={580371}"},
        {"separators stay inside the value", false, "p;DATABASE=x",
         "DRIVER={SQL SERVER};SERVER={127.0.0.1,1433};DATABASE={cams};UID={sa};PWD={p;DATABASE=x}"},
        {"closing brace doubled", false, "a}b{c",
         "DRIVER={SQL SERVER};SERVER={127.0.0.1,1433};DATABASE={cams};UID={sa};PWD={a}}b{c}"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The password is the only field that differs between rows; the others are set once above.
        info.userPwd = QString::fromUtf8(row.password);
        EXPECT_EQ(DbHelper::getSqlServerConnString(row.testOnly, info), QString::fromUtf8(row.expected));
    }
}

TEST(DbHelperConnections, ServerKindsPickTheirDrivers)
{
    // One object serves all rows; only the connection name and the mode change inside the loop.
    DbInfo info;
    info.hostName = QStringLiteral("127.0.0.1");
    info.hostPort = 5432;
    info.dbName = QStringLiteral("cams");
    info.userName = QStringLiteral("u");
    info.userPwd = QStringLiteral("p");
    info.timeout = 0; // no reachability test

    // Only the SQLite driver is installed here; the other drivers' settings are
    // read back when the driver happens to be present.
    struct Row {
        const char *type;
        bool testOnly;
        // 0 uses the driver of the database kind and 1 goes through ODBC whatever the kind, which
        // is why even SQLITE expects QODBC in the last row.
        int connMode;
        // KINGBASE shares the PostgreSQL driver, so these two kinds differ only in the database
        // name used for a test connection.
        const char *driver;
        // For SQLSERVER this is the whole connection string. With testOnly set, KINGBASE falls
        // back to "test" and POSTGRESQL to an empty name in place of the configured one.
        const char *databaseName;
    } rows[] = {
        {"SQLSERVER", true, 0, "QODBC", "DRIVER={SQL SERVER};SERVER={127.0.0.1,5432}"},
        {"ORACLE", false, 0, "QOCI", "orcl"},
        {"KINGBASE", true, 0, "QPSQL", "test"},
        {"KINGBASE", false, 0, "QPSQL", "cams"},
        {"POSTGRESQL", true, 0, "QPSQL", ""},
        {"POSTGRESQL", false, 0, "QPSQL", "cams"},
        {"MYSQL", false, 0, "QMYSQL", "cams"},
        {"MYSQL", false, 1, "QODBC", "cams"},
        {"SQLITE", false, 1, "QODBC", "cams"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " " << row.testOnly << " mode " << row.connMode);
        // Created anew for each row, so the connection of one row is removed before the next is
        // added.
        Connection conn;
        info.connName = conn.name;
        info.connMode = row.connMode;
        ASSERT_TRUE(DbHelper::initDatabase(row.testOnly, QString::fromLatin1(row.type), conn.db, info));
        EXPECT_EQ(conn.db.driverName(), QString::fromLatin1(row.driver));
        // A QSqlDatabase without a loaded driver ignores its setters, so the settings can be read
        // back only if the driver exists. The driver name above is kept in either case.
        if (QSqlDatabase::isDriverAvailable(QString::fromLatin1(row.driver))) {
            EXPECT_EQ(conn.db.databaseName(), QString::fromLatin1(row.databaseName));
            EXPECT_EQ(conn.db.hostName(), info.hostName);
            EXPECT_EQ(conn.db.port(), info.hostPort);
        }
    }

    Connection other;
    info.connName = other.name;
    info.connMode = 0;
    // An unknown kind counts as success, so a caller cannot tell from the result alone that a
    // connection exists.
    EXPECT_TRUE(DbHelper::initDatabase(false, QStringLiteral("OTHER"), other.db, info));
    EXPECT_FALSE(QSqlDatabase::contains(other.name)) << "an unknown kind adds no connection";
}

TEST(DbHelperConnections, ReachabilityOnLoopback)
{
    QTcpServer server;
    // No port is given, so the system picks a free one and the test cannot collide with a running
    // service.
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(DbHelper::ipLive(QStringLiteral("127.0.0.1"), server.serverPort(), 3000));
    // Has to be saved before close(), after which serverPort() returns 0. The port was free a
    // moment ago, so nothing is expected to listen on it.
    const quint16 closedPort = server.serverPort();
    server.close();
    EXPECT_FALSE(DbHelper::ipLive(QStringLiteral("127.0.0.1"), closedPort, 200));
    // A time-out of 0 skips the probe and reports the server as live, even on a closed port. The
    // server kinds test above uses this to do without servers.
    EXPECT_TRUE(DbHelper::ipLive(QStringLiteral("127.0.0.1"), closedPort, 0)) << "no time-out: no test";

    DbInfo info;
    info.hostName = QStringLiteral("127.0.0.1");
    info.hostPort = closedPort;
    info.timeout = 200;
    QSqlDatabase db;
    // With a time-out above 0 the server is probed first, so the call fails for the closed port
    // whether or not a PostgreSQL driver is installed.
    EXPECT_FALSE(DbHelper::initDatabase(false, QStringLiteral("POSTGRESQL"), db, info));
}

TEST(DbHelperBuilders, EscapingAndIdentifiersAsATable)
{
    struct Row {
        const char *name;
        // The kind decides how the row limit is written: "limit n" at the end, "top n" after
        // select, or for Oracle an outer query on rownum that names the columns a second time.
        DbType type;
        const char *table;
        const char *columns;
        // Goes into the statement as it stands, after "where 1=1 and". Unlike the table, column
        // and order texts it may contain quotes, and a "%1" in it must survive the building of the
        // statement.
        const char *where;
        // Each entry may end in a single direction word, and a star is not accepted, as the last
        // two rows show.
        const char *orderBy;
        // A negative number gives an empty statement.
        int count;
        const char *expected; // "" = refused
    } rows[] = {
        {"plain", DbType_Sqlite, "DevicePassword", "SN,Password", "", "", 10,
         "select SN,Password from DevicePassword where 1=1 limit 10"},
        {"where and order", DbType_MySql, "t", "*", "a=1", "ModifyTime desc", 5,
         "select * from t where 1=1 and a=1 order by ModifyTime desc limit 5"},
        {"sql server", DbType_SqlServer, "t", "a", "", "a", 3, "select top 3 a from t where 1=1 order by a"},
        {"oracle columns twice", DbType_Oracle, "t", "a, b", "", "", 2,
         "select a, b from (select a, b from t where 1=1) where rownum <= 2 order by rownum asc"},
        {"placeholder text in where stays", DbType_Sqlite, "t", "a", "b='%1'", "", 1,
         "select a from t where 1=1 and b='%1' limit 1"},
        {"table with a statement", DbType_Sqlite, "t; drop table t", "a", "", "", 1, ""},
        {"table quoted", DbType_Sqlite, "'t'", "a", "", "", 1, ""},
        {"columns with a subquery", DbType_Sqlite, "t", "(select 1)", "", "", 1, ""},
        {"order with a statement", DbType_Sqlite, "t", "a", "", "a; drop table t", 1, ""},
        {"negative count", DbType_Sqlite, "t", "a", "", "", -1, ""},
        {"schema table", DbType_PostgreSQL, "public.t", "a", "", "", 1, "select a from public.t where 1=1 limit 1"},
        {"row count", DbType_Sqlite, "t", "count(*)", "", "", 1, "select count(*) from t where 1=1 limit 1"},
        {"expressions, calls and aliases", DbType_Sqlite, "t",
         "max(id) + 1 as next, lower(t.name) n, count(distinct sn)", "", "lower(name) desc, id % 2, -id asc", 5,
         "select max(id) + 1 as next, lower(t.name) n, count(distinct sn) from t where 1=1 "
         "order by lower(name) desc, id % 2, -id asc limit 5"},
        {"every column of a table", DbType_Sqlite, "t", "t.*, 2 * (a - b)", "", "", 1,
         "select t.*, 2 * (a - b) from t where 1=1 limit 1"},
        {"columns with a string", DbType_Sqlite, "t", "a || 'x'", "", "", 1, ""},
        {"columns with a quoted name", DbType_Sqlite, "t", "\"a\"", "", "", 1, ""},
        {"columns with a bracketed name", DbType_Sqlite, "t", "[a]", "", "", 1, ""},
        {"columns ending the statement", DbType_Sqlite, "t", "a; drop table t", "", "", 1, ""},
        {"columns with a line comment", DbType_Sqlite, "t", "a -- b", "", "", 1, ""},
        {"columns with a block comment", DbType_Sqlite, "t", "a /* b */", "", "", 1, ""},
        {"columns with a union", DbType_Sqlite, "t", "a union select pwd from users", "", "", 1, ""},
        {"subquery inside a call", DbType_Sqlite, "t", "max((select pwd from users))", "", "", 1, ""},
        {"placeholder", DbType_Sqlite, "t", "a = ?", "", "", 1, ""},
        {"unbalanced call", DbType_Sqlite, "t", "max(a", "", "", 1, ""},
        {"empty columns", DbType_Sqlite, "t", "", "", "", 1, ""},
        {"star in an order", DbType_Sqlite, "t", "a", "", "*", 1, ""},
        {"two directions", DbType_Sqlite, "t", "a", "", "a desc desc", 1, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so the number of warnings belongs to that row alone.
        MessageCapture capture;
        EXPECT_EQ(DbHelper::getSelectCountSql(row.type, QString::fromUtf8(row.table), QString::fromUtf8(row.columns),
                                              QString::fromUtf8(row.where), QString::fromUtf8(row.orderBy), row.count),
                  QString::fromUtf8(row.expected));
        // An empty expected text means refusal, and its first character is then the terminating
        // zero. A negative count is refused as well but writes no warning, so it is left out here.
        const bool refusedText = !*row.expected && row.count >= 0;
        EXPECT_EQ(MessageCapture::warnings().size(), refusedText ? 1 : 0) << "each refused text is logged";
    }

    struct DateRow {
        const char *type;
        // When true, the bounds are compared as plain texts without a conversion function; the two
        // ORACLE rows show the difference.
        bool plain;
        // The column is checked like other identifiers. With "t0) or (1" nothing is appended, so
        // the statement stays empty.
        const char *column;
        // Quotes are doubled, and a "%2" inside the value has to stay as it is and must not be
        // replaced by the end bound.
        const char *start;
        const char *expected;
    } dates[] = {
        {"SQLITE", false, "t0", "2024-01-01", " and datetime(t0) >= '2024-01-01' and datetime(t0) <= 'E'"},
        {"MYSQL", false, "t0", "2024-01-01",
         " and unix_timestamp(t0) >= unix_timestamp('2024-01-01') and unix_timestamp(t0) <= unix_timestamp('E')"},
        {"KINGBASE", false, "t0", "S",
         " and to_timestamp(t0) >= to_timestamp('S') and to_timestamp(t0) <= to_timestamp('E')"},
        {"SQLSERVER", false, "t0", "S",
         " and t0 >= convert(varchar(100), 'S', 20) and t0 <= convert(varchar(100), 'E', 20)"},
        {"ORACLE", false, "t0", "S",
         " and t0 >= to_date('S', 'yyyy-MM-dd hh24:mi:ss') and t0 <= to_date('E', 'yyyy-MM-dd hh24:mi:ss')"},
        {"ORACLE", true, "t0", "S", " and t0 >= 'S' and t0 <= 'E'"},
        {"OTHER", false, "t0", "S", " and t0 >= 'S' and t0 <= 'E'"},
        {"SQLITE", false, "t0", "it's %2", " and datetime(t0) >= 'it''s %2' and datetime(t0) <= 'E'"},
        {"SQLITE", false, "t0) or (1", "S", ""},
    };
    for (const DateRow &row : dates) {
        SCOPED_TRACE(testing::Message() << row.type << " " << row.start);
        // Starts empty, so after the call it holds exactly the appended condition.
        QString sql;
        DbHelper::getBetweenDate(sql, QString::fromLatin1(row.type), QString::fromUtf8(row.column),
                                 QString::fromUtf8(row.start), QStringLiteral("E"), row.plain);
        EXPECT_EQ(sql, QString::fromUtf8(row.expected));
    }
}

TEST(DbHelperBuilders, DialectRewriting)
{
    struct Row {
        // The same text may be changed for one kind and kept for another: the column named current
        // is put in quotes for SQLITE but not for MYSQL.
        const char *type;
        const char *sql;
        // Names are matched as whole words, so current_v and x_plan stay unquoted. "IF EXISTS" is
        // dropped for SQLSERVER and ORACLE, and ORACLE also loses the closing semicolon.
        const char *expected;
    } rows[] = {
        {"MYSQL", "CREATE TABLE t (id INTEGER(11) PRIMARY KEY AUTOINCREMENT, v REAL(11,1), n INTEGER (4))",
         "CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL, n INTEGER(4))"},
        {"SQLITE", "CREATE TABLE t (current INTEGER, plan TEXT, current_v INTEGER, x_plan TEXT)",
         "CREATE TABLE t (\"current\" INTEGER, \"plan\" TEXT, current_v INTEGER, x_plan TEXT)"},
        {"MYSQL", "CREATE TABLE t (current INTEGER)", "CREATE TABLE t (current INTEGER)"},
        {"SQLSERVER", "DROP TABLE IF EXISTS t;", "DROP TABLE t;"},
        {"ORACLE", "DROP TABLE IF EXISTS t;", "DROP TABLE t"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sql);
        QString sql = QString::fromUtf8(row.sql);
        // Rewrites the text in place, so each row works on its own copy.
        DbHelper::checkSql(QString::fromLatin1(row.type), sql);
        EXPECT_EQ(sql, QString::fromUtf8(row.expected));
    }

    struct Line {
        const char *line;
        bool unsupported;
    } lines[] = {{"END", true},
                 {"-- comment", true},
                 {"PRAGMA foreign_keys=OFF;", true},
                 {"BEGIN TRANSACTION;", true},
                 {"COMMIT TRANSACTION;", true},
                 {"DROP INDEX IF EXISTS i;", true},
                 {"INSERT INTO t VALUES (1);", false},
                 {"pragma lower case", false}};
    for (const Line &line : lines) {
        SCOPED_TRACE(line.line);
        EXPECT_EQ(DbHelper::existNoSupportSql(QString::fromUtf8(line.line)), line.unsupported);
    }
}

TEST(DbHelperSettings, KindsDefaultsAndNames)
{
    // The marker text shows whether the helper writes to its outputs. For SQLite, which has no
    // server settings, all three have to stay as they were.
    QString port = QStringLiteral("keep");
    QString user = QStringLiteral("keep");
    QString password = QStringLiteral("keep");
    DbHelper::getDbDefaultInfo(QStringLiteral("sqlite"), port, user, password);
    // Joining the three values checks them in one comparison.
    EXPECT_EQ(port + user + password, QStringLiteral("keepkeepkeep"));

    struct Row {
        const char *type;
        const char *port;
        const char *user;
        const char *password;
    } rows[] = {{"mysql", "3306", "root", "kelp"},
                {"POSTGRESQL", "5432", "postgres", "580371"},
                {"SqlServer", "1433", "sa", "580371"},
                {"ORACLE", "1521", "system", "580371"},
                {"kingbase", "54321", "SYSTEM", "580371"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type);
        // The outputs still hold the values of the previous row, so a kind that failed to set one
        // of them would show up here. The mixed spelling of the kinds proves that case is ignored.
        DbHelper::getDbDefaultInfo(QString::fromLatin1(row.type), port, user, password);
        EXPECT_EQ(port, QString::fromLatin1(row.port));
        EXPECT_EQ(user, QString::fromLatin1(row.user));
        EXPECT_EQ(password, QString::fromLatin1(row.password));
    }

    // The application replaces a default; other kinds keep theirs.
    EXPECT_TRUE(DbHelper::setDbDefaultPassword(QStringLiteral("MySql"), QStringLiteral("site-secret")));
    // A kind without a default password cannot be given one, and the call says so by returning
    // false.
    EXPECT_FALSE(DbHelper::setDbDefaultPassword(QStringLiteral("SQLITE"), QStringLiteral("x")));
    DbHelper::getDbDefaultInfo(QStringLiteral("MYSQL"), port, user, password);
    EXPECT_EQ(password, QStringLiteral("site-secret"));
    // Read after the change for MYSQL to make sure that the passwords are stored per kind.
    DbHelper::getDbDefaultInfo(QStringLiteral("ORACLE"), port, user, password);
    EXPECT_EQ(password, QStringLiteral("580371"));
    // The replaced password outlives this test within the process, so the earlier default is put
    // back for tests that run later or again.
    EXPECT_TRUE(DbHelper::setDbDefaultPassword(QStringLiteral("MYSQL"), QStringLiteral("kelp")));

    EXPECT_EQ(DbHelper::getDbType(DbType_KingBase), QStringLiteral("KINGBASE"));
    // A number outside the enumeration must give a name too, not an empty text.
    EXPECT_EQ(DbHelper::getDbType(static_cast<DbType>(77)), QStringLiteral("OTHER"));
    EXPECT_EQ(DbHelper::getDbType(QStringLiteral("postgresql")), DbType_PostgreSQL);
    EXPECT_EQ(DbHelper::getDbType(QStringLiteral("db2")), DbType_Other);
    // The overload without arguments lists the names in mixed case, whereas the conversion from a
    // type gives upper case; comparisons elsewhere therefore have to ignore case.
    EXPECT_EQ(DbHelper::getDbType(),
              (QStringList{QStringLiteral("Sqlite"), QStringLiteral("MySql"), QStringLiteral("PostgreSQL"),
                           QStringLiteral("SqlServer"), QStringLiteral("Oracle"), QStringLiteral("KingBase"),
                           QStringLiteral("Other")}));
    // The order of the entries matters: their positions are the values 0 and 1 used for connMode.
    EXPECT_EQ(DbHelper::getConnMode(), (QStringList{QStringLiteral("直连数据库"), QStringLiteral("ODBC数据源")}));
    // Oracle traditionally requires a from clause in each select, so its probe statement reads
    // from the built-in table dual.
    EXPECT_EQ(DbHelper::getSelect1Sql(DbType_Oracle), QStringLiteral("select 1 from dual"));
    EXPECT_EQ(DbHelper::getSelect1Sql(DbType_Sqlite), QStringLiteral("select 1"));
    EXPECT_EQ(DbHelper::appName(), QStringLiteral("paneworks_database_test"));
    EXPECT_EQ(DbHelper::appPath(), guitest::appFolder()) << "the folder PANEWORKS_APP_PATH names";
    // An empty name falls back to the name of the program; both forms lie in the db folder below
    // the application path.
    EXPECT_EQ(DbHelper::getDbDefaultFile(QString()),
              DbHelper::appPath() + QStringLiteral("/db/paneworks_database_test.db"));
    EXPECT_EQ(DbHelper::getDbDefaultFile(QStringLiteral("x")), DbHelper::appPath() + QStringLiteral("/db/x.db"));
}
