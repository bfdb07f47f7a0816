// The zip package of a workbook held in memory: every entry read at load
// (bounded by Limits, so a hostile file cannot exhaust memory), entries
// replaced in memory, and the whole package written back atomically
// (a temporary file beside the target, then a rename). Not thread-safe: one
// thread at a time per object.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace xlsx
{

struct Limits {
    qint64 maxFileBytes = 64LL * 1024 * 1024;   // the .xlsx file itself
    qint64 maxEntryBytes = 64LL * 1024 * 1024;  // one uncompressed entry
    qint64 maxTotalBytes = 256LL * 1024 * 1024; // all uncompressed entries
    int maxEntries = 4096;
};

class Package
{
  public:
    // Reads the file; false with errorString() set when it is missing, not a
    // zip, or beyond the limits.
    bool load(const QString &path, const Limits &limits);
    // Writes every entry, in the order they were read, to path. Nothing is
    // changed at path unless the whole package was written.
    bool save(const QString &path);

    bool contains(const QString &name) const;
    QByteArray entry(const QString &name) const;
    void setEntry(const QString &name, const QByteArray &data);
    QString errorString() const { return error_; }

  private:
    struct Entry {
        QString name;
        QByteArray data;
    };
    int indexOf(const QString &name) const;
    bool fail(const QString &error);

    QVector<Entry> entries_;
    QString error_;
};

} // namespace xlsx
