/*
 * Finds which kernel driver runs a display adapter and whether it is more than a basic framebuffer
 * driver. The search lists the card directories under a given root and visits them in numeric
 * order. It takes each card's driver from the device's driver link or, failing that, from its
 * uevent file. No result is kept between calls.
 */
#include "drm_video_driver_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace
{

// Key=value lines of a sysfs uevent file.
QString ueventValue(const QString &ueventFile, const QString &key)
{
    QFile file(ueventFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // The "=" is part of the prefix, so a key matches only as a whole: DRIVER finds "DRIVER=x" but
    // not "DRIVER_A=x".
    const QString prefix = key + QLatin1Char('=');
    // sysfs attribute files are a page at most; a bigger file is not one.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return QString();
}

} // namespace

QStringList DrmVideoDriver::basicDriverNames()
{
    return {QStringLiteral("simpledrm"), QStringLiteral("simplefb"), QStringLiteral("simple-framebuffer"),
            QStringLiteral("efifb"),     QStringLiteral("vesafb"),   QStringLiteral("ofdrm")};
}

bool DrmVideoDriver::find(const QString &sysRoot, QString &name)
{
    const QDir drm(sysRoot + QStringLiteral("/sys/class/drm"));
    static const QRegularExpression cardPattern(QStringLiteral("^card(\\d+)$"));
    QList<QPair<int, QString>> cards;
    for (const QString &entry : drm.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = cardPattern.match(entry);
        if (match.hasMatch()) {
            cards.append({match.captured(1).toInt(), entry});
        }
    }
    // Pairs compare by number first, so card2 comes before card10, which an order by name would
    // reverse.
    std::sort(cards.begin(), cards.end());

    QString driver;
    for (const auto &card : cards) {
        const QString device = drm.absoluteFilePath(card.second) + QStringLiteral("/device");
        QString cardDriver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
        if (cardDriver.isEmpty()) {
            cardDriver = ueventValue(device + QStringLiteral("/uevent"), QStringLiteral("DRIVER"));
        }
        // A card without a readable driver leaves the result of the card before it standing.
        if (cardDriver.isEmpty()) {
            continue;
        }
        driver = cardDriver;
        const QString pciId = ueventValue(device + QStringLiteral("/uevent"), QStringLiteral("PCI_ID"));
        name = pciId.isEmpty() ? driver : QStringLiteral("%1 (%2)").arg(driver, pciId);
    }
    // With no driver read, the empty text is not in the list, so the result is true and name stays
    // as the caller passed it.
    return !basicDriverNames().contains(driver);
}
