/*
 * Checks a downloaded package against its feed and unpacks it into a new folder.
 * installUpdatePackage runs the check itself, lets tar fill a staging folder, and renames that
 * folder to its final name as the last step, so the final name does not appear before the unpack
 * has succeeded.
 */
#include "update_installer.h"

#include "update_feed.h"
#include "update_trust.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <cstdio>

namespace
{
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
} // namespace

QString updateFolderName(const UpdateFeed &feed)
{
    return feed.app + QLatin1Char('-') + feed.version;
}

bool verifyUpdatePackage(const QString &packagePath, const UpdateFeed &feed, QString *error)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("package cannot be read");
        return false;
    }
    // The cheap test comes first: a package of the wrong length is refused without being hashed.
    if (file.size() != feed.size) {
        *error = QStringLiteral("package size %1, feed says %2").arg(file.size()).arg(feed.size);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the open file to its end and returns false when reading fails. toHex gives
    // lower-case digits, the form parseUpdateFeed insists on, so a plain comparison is enough.
    if (!hash.addData(&file) || hash.result().toHex() != feed.sha256) {
        *error = QStringLiteral("package SHA-256 differs from the feed");
        return false;
    }
    // The two tests above only tie the package to the feed. The signed text includes size and
    // sha256, so this one ties both to the key.
    if (!UpdateTrust::verifyFeed(feed)) {
        *error = QStringLiteral("feed signature does not hold");
        return false;
    }
    return true;
}

bool installUpdatePackage(const QString &packagePath, const UpdateFeed &feed, const QString &installBase,
                          QString *installedFolder, QString *error)
{
    if (!verifyUpdatePackage(packagePath, feed, error)) {
        return false;
    }
    const QString name = updateFolderName(feed);
    if (!isPlainName(name)) {
        *error = QStringLiteral("version names no plain folder");
        return false;
    }
    const QDir base(installBase);
    const QString target = base.filePath(name);
    if (!base.exists() || QFileInfo::exists(target)) {
        *error = QStringLiteral("%1 already exists or its parent is missing").arg(target);
        return false;
    }
    // Staging sits in the same parent as the target so that the rename stays within one folder.
    // The random part keeps a leftover from an earlier run from blocking this one.
    const QString staging =
        base.filePath(QStringLiteral(".%1.partial-%2").arg(name, QUuid::createUuid().toString(QUuid::Id128)));
    if (!QDir().mkdir(staging)) {
        *error = QStringLiteral("cannot make %1").arg(staging);
        return false;
    }
    // The archive is signed, so its content is ours; tar still keeps members
    // inside the staging folder and gives them our ownership.
    QProcess tar;
    // Merged so that tar's error messages are part of what readAll returns for the reason below.
    tar.setProcessChannelMode(QProcess::MergedChannels);
    tar.start(QStringLiteral("tar"), {QStringLiteral("--extract"), QStringLiteral("--file"), packagePath,
                                      QStringLiteral("--directory"), staging, QStringLiteral("--no-same-owner")});
    // Blocks the calling thread for up to 10 seconds for the start and 5 minutes for the unpack.
    const bool unpacked = tar.waitForStarted(10000) && tar.waitForFinished(300000) &&
                          tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
    if (!unpacked) {
        *error = QStringLiteral("package cannot be unpacked: %1").arg(QString::fromLocal8Bit(tar.readAll()).trimmed());
        // After a timeout tar may still be running; it has to end before the folder is removed, or
        // it could go on writing there.
        tar.kill();
        tar.waitForFinished(5000);
        QDir(staging).removeRecursively();
        return false;
    }
    // rename(2) does not replace a non-empty folder that appeared meanwhile.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("cannot rename the staging folder to %1").arg(target);
        QDir(staging).removeRecursively();
        return false;
    }
    *installedFolder = target;
    return true;
}
