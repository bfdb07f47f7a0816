/*
 * Resolves settings paths against the application folder and moves legacy settings files to their
 * new place.
 */
#include "config_files.h"

#include "quihelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The included header declares these extern; without it, const would make them local to this file.
const QString kSetupConfigFile = QStringLiteral("./config/setup.ini");
const QString kPrinterConfigFile = QStringLiteral("./config/printer.ini");
const QString kCredentialsFile = QStringLiteral("./config/credentials.ini");

namespace
{
// The folder part of a settings path, a leading "./" put under the
// application folder.
QString absoluteFolderOf(const QString &path)
{
    QString dir = QFileInfo(path).path();
    if (dir.startsWith(QLatin1String("./"))) {
        // "./config" loses its dot and becomes appPath + "/config".
        dir = QUIHelper::appPath() + dir.mid(1);
    }
    return dir;
}
} // namespace

QString absoluteConfigPath(const QString &path)
{
    return absoluteFolderOf(path) + QLatin1Char('/') + QFileInfo(path).fileName();
}

void moveConfigFile(const QString &legacyPath, const QString &targetPath)
{
    if (!QFile::exists(legacyPath)) {
        return;
    }
    const QString dir = absoluteFolderOf(targetPath);
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + QFileInfo(targetPath).fileName();
    // Checked before the copy, because QFile::copy does not overwrite and its failure alone would
    // not tell an existing target from an error. legacyPath must not name the target itself, or
    // the file would be removed.
    const bool targetExisted = QFile::exists(target);
    const bool copied = !targetExisted && QFile::copy(legacyPath, target);
    if (copied || targetExisted) {
        QFile::remove(legacyPath);
    }
}

bool fileExists(const QString &path)
{
    return QFile::exists(path);
}
