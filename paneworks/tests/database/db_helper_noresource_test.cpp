// Database helper in a program that carries no default database resource.
#include "db_helper.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Covers both ways to begin without data: no file at all, and a file of zero length.
TEST(DbHelperNoResource, MissingAndEmptyFilesOpenAsNewDatabases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "empty file" : "missing file");
        const QString file = dir.filePath(QStringLiteral("quillet.db"));
        QFile::remove(file);
        if (exists) {
            QFile empty(file);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        // Each pass uses its own connection name, since Qt registers connections by name for the
        // whole process.
        const QString name = QStringLiteral("noresource_%1").arg(exists);
        {
            // The inner scope ends the life of db before removeDatabase(), which warns when a
            // handle to the connection still exists.
            DbInfo info;
            info.connName = name;
            info.dbName = file;
            QSqlDatabase db;
            ASSERT_TRUE(DbHelper::initDatabase(false, QStringLiteral("SQLITE"), db, info));
            EXPECT_FALSE(QFile::exists(file)) << "the empty file is removed, nothing is copied";
            ASSERT_TRUE(db.open());
            EXPECT_TRUE(
                DbHelper::execSql(QStringLiteral("create table DevicePassword (SN, Password, ModifyTime)"), db));
            // The file exists again because creating the table made SQLite write it.
            EXPECT_TRUE(QFile::exists(file));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}
