/*
 * Keeps firmware images on disk as plain files and derives all it knows from folder and file
 * names, with no record of its own. Model and version names pass the name check before they become
 * part of a path; a refused name yields an empty path, which callers must test for. Scanning and
 * reading both pick the image through the same sorted listing, so they agree on which file counts.
 * Installing prepares the new file out of sight of that listing.
 */
#include "firmware_store.h"

#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

LOG_CATEGORY("main")

namespace
{
// The owner's execute bit is needed to enter a folder, not to run anything.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

bool makeOwnerOnlyFolder(const QString &path)
{
    // An existing folder also passes here, so its permissions are set again on each call.
    if (!QDir().mkpath(path)) {
        return false;
    }
    return QFile::setPermissions(path, kOwnerOnly);
}

QStringList sortedFiles(const QDir &dir)
{
    // Without QDir::Hidden, names starting with a dot are left out, which keeps a
    // ".<version>.incoming" file of an unfinished install from being taken for an image.
    QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end()); // case-sensitive
    return names;
}
} // namespace

FirmwareStore::FirmwareStore(const QString &baseFolder)
{
    const QDir base(QDir(baseFolder).filePath(QStringLiteral("IPCQuillet")));
    store_ = base.filePath(QStringLiteral("Firmware"));
    download_ = base.filePath(QStringLiteral("Tmp"));
}

QString FirmwareStore::defaultBaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString FirmwareStore::indexPath() const
{
    return QDir(store_).filePath(QStringLiteral("version.ini"));
}

bool FirmwareStore::ensureFolders() const
{
    // The common parent goes first: mkpath would create it on the way to the store, but only the
    // last folder of a path gets the owner-only permissions.
    const QString parent = QFileInfo(store_).path();
    const bool ok = makeOwnerOnlyFolder(parent) && makeOwnerOnlyFolder(store_) && makeOwnerOnlyFolder(download_);
    if (!ok) {
        LOG_ERROR("(fmolugd) firmware folders under %s cannot be made", qUtf8Printable(parent));
    }
    return ok;
}

LocalFirmwareList FirmwareStore::scan() const
{
    LocalFirmwareList found;
    const QDir store(store_);
    // Listing folders only passes over the index file, which lies beside the model folders.
    const QStringList models = store.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &model : models) {
        if (!isSafeFirmwareName(model)) {
            continue;
        }
        const QStringList files = sortedFiles(QDir(store.filePath(model)));
        if (files.isEmpty()) {
            continue;
        }
        found.append(LocalFirmware{model, files.last()});
    }
    return found;
}

QString FirmwareStore::modelFolder(const QString &model) const
{
    if (!isSafeFirmwareName(model)) {
        return QString();
    }
    return QDir(store_).filePath(model);
}

QString FirmwareStore::downloadPath(const QString &model, const QString &version) const
{
    if (!isSafeFirmwareName(model) || !isSafeFirmwareName(version)) {
        return QString();
    }
    return QDir(download_).filePath(QStringLiteral("%1_%2_temp").arg(model, version));
}

bool FirmwareStore::remove(const QString &model) const
{
    const QString folder = modelFolder(model);
    // This test must come before the QDir is built: an empty path makes QDir stand for the current
    // folder, whose contents would then be deleted.
    if (folder.isEmpty()) {
        LOG_ERROR("(fmolugd) refused to remove firmware of an unusable model name");
        return false;
    }
    QDir dir(folder);
    // Nothing stored counts as removed, so the call can be repeated.
    if (!dir.exists()) {
        return true;
    }
    return dir.removeRecursively();
}

bool FirmwareStore::read(const QString &model, QByteArray *image) const
{
    const QString folder = modelFolder(model);
    if (folder.isEmpty()) {
        LOG_ERROR("(fmolugd) refused to read firmware of an unusable model name");
        return false;
    }
    const QDir dir(folder);
    if (!dir.exists()) {
        LOG_ERROR("(fmolugd) %s not exist!", qUtf8Printable(model));
        return false;
    }
    const QStringList files = sortedFiles(dir);
    if (files.isEmpty()) {
        LOG_ERROR("(fmolugd) %s is empty!", qUtf8Printable(folder));
        return false;
    }
    QFile file(dir.filePath(files.last()));
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("(fmolugd) open %s fail!", qUtf8Printable(file.fileName()));
        return false;
    }
    *image = file.readAll();
    return true;
}

bool FirmwareStore::install(const QString &model, const QString &version, const QString &downloadedFile) const
{
    const QString folder = modelFolder(model);
    if (folder.isEmpty() || !isSafeFirmwareName(version)) {
        LOG_ERROR("(fmolugd) refused to store firmware under an unusable name");
        return false;
    }
    // Also covers the first image of a model, when its folder does not exist yet.
    if (!makeOwnerOnlyFolder(folder)) {
        LOG_ERROR("(fmolugd) mkdir %s fail", qUtf8Printable(folder));
        return false;
    }
    const QDir dir(folder);
    const QString incoming = dir.filePath(QStringLiteral(".%1.incoming").arg(version));
    const QString target = dir.filePath(version);
    // QFile::copy does not overwrite, so a leftover from an interrupted install would make each
    // later copy of this version fail. The temporary file lies in the target's own folder because
    // rename cannot cross file systems.
    QFile::remove(incoming);
    if (!QFile::copy(downloadedFile, incoming)) {
        LOG_ERROR("(fmolugd) copy %s fail", qUtf8Printable(model));
        QFile::remove(incoming);
        return false;
    }
    // rename(2) replaces an older file of the same name in one step.
    if (std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData()) != 0) {
        LOG_ERROR("(fmolugd) rename into %s fail", qUtf8Printable(target));
        QFile::remove(incoming);
        return false;
    }
    // Deleted only once the image is in place; after a failure above, the download is still there.
    QFile::remove(downloadedFile);
    return true;
}
