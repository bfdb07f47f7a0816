/*
 * Reads a zip file into a list of named byte arrays and builds a new zip from that list, with both
 * archives held in memory by libzip. load() checks the file size, the entry count and the inflated
 * bytes against the limits as it goes, and drops what it has read when a check fails. save() has
 * libzip write into a memory buffer first and touches the target path only once that buffer is
 * complete. Much of the code is about who owns a libzip handle at each step.
 */
#include "xlsx_package.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

namespace xlsx
{

namespace
{

// Closes libzip handles on every return path.
struct ZipArchive {
    zip_t *archive = nullptr;
    ~ZipArchive()
    {
        // zip_discard() closes without writing anything, which suits an archive opened only to be
        // read.
        if (archive)
            zip_discard(archive);
    }
};

struct ZipFile {
    zip_file_t *file = nullptr;
    ~ZipFile()
    {
        if (file)
            zip_fclose(file);
    }
};

struct ZipSource {
    zip_source_t *source = nullptr;
    ~ZipSource()
    {
        if (source)
            zip_source_free(source);
    }
};

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

// Drops the entries read so far, so a failed load() leaves an empty package and not the first part
// of one.
bool Package::fail(const QString &error)
{
    error_ = error;
    entries_.clear();
    return false;
}

bool Package::load(const QString &path, const Limits &limits)
{
    entries_.clear();
    error_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    if (file.size() > limits.maxFileBytes)
        return fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limits.maxFileBytes));
    // libzip reads straight from this array without a copy, so it has to outlive the archive. It
    // is declared before source and zip, and locals are destroyed in reverse order, so the archive
    // is closed first.
    const QByteArray bytes = file.readAll();
    file.close();

    zip_error_t error;
    zip_error_init(&error);
    ZipSource source;
    source.source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source.source) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(QStringLiteral("cannot read %1: %2").arg(path, text));
    }
    ZipArchive zip;
    zip.archive = zip_open_from_source(source.source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip.archive) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(QStringLiteral("%1 is not a zip package: %2").arg(path, text));
    }
    // Without this reset both destructors would release the same source. When opening fails the
    // source stays ours, and ZipSource frees it.
    source.source = nullptr; // the archive owns it now
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    if (count < 0 || count > limits.maxEntries)
        return fail(QStringLiteral("%1 holds %2 entries (at most %3)").arg(path).arg(count).arg(limits.maxEntries));

    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(QStringLiteral("%1: entry %2 cannot be read").arg(path).arg(i));
        const QString name = QString::fromUtf8(st.name);
        // The declared size is checked first, the bytes actually inflated
        // below, so a size field that lies does not get past the limit.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limits.maxEntryBytes))
            return fail(QStringLiteral("%1: entry %2 declares %3 bytes (at most %4)")
                            .arg(path, name)
                            .arg(st.size)
                            .arg(limits.maxEntryBytes));
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry carries no data
        ZipFile entry;
        entry.file = zip_fopen_index(zip.archive, zip_uint64_t(i), 0);
        if (!entry.file)
            return fail(
                QStringLiteral("%1: entry %2: %3").arg(path, name, QString::fromUtf8(zip_strerror(zip.archive))));
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(entry.file, buffer, sizeof buffer);
            if (n < 0)
                return fail(QStringLiteral("%1: entry %2 is damaged: %3")
                                .arg(path, name, QString::fromUtf8(zip_file_strerror(entry.file))));
            if (n == 0)
                break;
            // Tested before the append, so data never grows past the limit. With the default 64
            // MiB per entry, 1024 full buffers of 64 KiB are accepted and one more byte is
            // refused. total runs over all entries, so many entries that each pass can still fail
            // together.
            if (data.size() + n > limits.maxEntryBytes || total + n > limits.maxTotalBytes)
                return fail(QStringLiteral("%1: entry %2 inflates beyond the limit").arg(path, name));
            data.append(buffer, int(n));
            total += n;
        }
        entries_.append({name, data});
    }
    return true;
}

bool Package::save(const QString &path)
{
    error_.clear();
    zip_error_t error;
    zip_error_init(&error);
    ZipSource sink;
    sink.source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!sink.source) {
        error_ = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    // The source now has two references, one for the archive to take and one for sink. zip_close()
    // gives up only the archive's.
    zip_source_keep(sink.source); // the bytes are read back after zip_close
    zip_t *archive = zip_open_from_source(sink.source, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(sink.source); // drops the reference zip_open_from_source did not take
        error_ = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    for (const Entry &e : entries_) {
        // The 0 at the end leaves the bytes with entries_: libzip keeps a pointer and reads them
        // in zip_close(), so entries_ must not change before then.
        zip_source_t *data = zip_source_buffer(archive, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const QByteArray name = e.name.toUtf8();
        if (!data || zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add() takes over the source only when it succeeds, so after a failure it
            // has to be freed here.
            if (data)
                zip_source_free(data);
            error_ = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
    }
    // The entries are compressed and written into sink here, not in the loop above, so their
    // errors show up at this point. A failed zip_close() leaves the archive open, hence the
    // discard; a successful one frees it, and archive must not be used afterwards.
    if (zip_close(archive) != 0) {
        error_ = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }

    QByteArray bytes;
    if (zip_source_open(sink.source) != 0) {
        error_ = QStringLiteral("cannot read the written package");
        return false;
    }
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(sink.source, buffer, sizeof buffer);
        if (n < 0) {
            zip_source_close(sink.source);
            error_ = QStringLiteral("cannot read the written package");
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, int(n));
    }
    zip_source_close(sink.source);

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    // commit() is reached only if write() took the full length, so a short write cannot replace
    // the file at path.
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        error_ = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        out.cancelWriting();
        return false;
    }
    return true;
}

// Goes through the list in order, so if a package holds two entries of one name, the first is the
// one found and replaced, while save() still writes both.
int Package::indexOf(const QString &name) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).name == name)
            return i;
    }
    return -1;
}

bool Package::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

// A missing entry and an entry without data both give an empty array; contains() tells them apart.
QByteArray Package::entry(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : entries_.at(i).data;
}

// An existing entry keeps its place in the list, and so its place in the saved file; a new name
// goes to the end.
void Package::setEntry(const QString &name, const QByteArray &data)
{
    const int i = indexOf(name);
    if (i < 0)
        entries_.append({name, data});
    else
        entries_[i].data = data;
}

} // namespace xlsx
