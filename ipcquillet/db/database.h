#pragma once
// The device-password database: table DevicePassword (SN, Password,
// ModifyTime) in config/quillet.db of the application folder, SQLite through
// Qt's QSQLITE driver. Passwords are stored protected (PasswordProtector);
// every statement that carries a serial number or a password binds it as a
// value. No password ever reaches a log line.
//
// Threads: GUI thread only, at start (load, expiry) and at exit (save).
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include "db_helper.h"
#include "password_protector.h"

class Database : public QObject
{
    Q_OBJECT

  public:
    static Database *Instance();

    // Path given to the database ("./config//quillet.db" made absolute).
    static QString databasePath();

    // True when the connection is open and the table exists.
    bool open();
    // Closes the connection and removes it from Qt's connection list.
    void close();
    bool createTable();
    // Deletes rows whose ModifyTime lies more than `days` days before now.
    void deleteTheExpirationData(int days);
    // Every row, passwords in the clear; a value that cannot be unprotected is
    // skipped with a warning (serial number only).
    QList<QPair<QString, QString>> selectAll();
    // Inserts new serial numbers, replaces changed passwords (and their time),
    // leaves unchanged ones alone; also rewrites a row whose stored value
    // could not be read or was in the clear when the password differs or
    // needs protecting.
    void insertOrUpdateDevicePasswords(QList<QPair<QString, QString>> &pairs);

    // The protector used (tests replace it).
    void setProtector(const PasswordProtector &protector);
    // Points the connection at another file (tests); closes an open one.
    void setDatabasePath(const QString &path);

  private:
    Database();

    DbInfo info_;
    QSqlDatabase db_;
    PasswordProtector protector_;
};
