/*
 * Reads the firmware index by hand and screens the names that later become folders and files of
 * the store. The text is split into lines and gathered into one key table per group, and only then
 * turned into records, so the checks run once per model.
 */
#include "firmware_records.h"

#include "device_registry.h"

#include "Logger.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QStringList>

LOG_CATEGORY("main")

void registerFirmwareMetaTypes()
{
    // A function-local static runs its initialiser once even when several threads arrive together,
    // so repeated calls cost nothing.
    static const bool registered = [] {
        qRegisterMetaType<UrlFirmware>("UrlFirmware");
        qRegisterMetaType<LocalFirmware>("LocalFirmware");
        qRegisterMetaType<UrlFirmwareList>("UrlFirmwareList");
        qRegisterMetaType<LocalFirmwareList>("LocalFirmwareList");
        qRegisterMetaType<FirmwareResults>("FirmwareResults");
        return true;
    }();
    Q_UNUSED(registered);
}

bool isSafeFirmwareName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) {
            return false;
        }
    }
    return true;
}

bool parseFirmwareIndex(const QString &path, UrlFirmwareList *firmwares)
{
    firmwares->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("(fmolugd) firmware index %s cannot be read", qUtf8Printable(path));
        return false;
    }
    // Read by hand: group names are model names as the devices report them
    // (any UTF-8 text), which a general settings reader would re-interpret.
    QString text = QString::fromUtf8(file.readAll());
    // Trimming does not remove a byte order mark, and with one in front the first "[model]" line
    // would not be seen as a group.
    if (text.startsWith(QChar(0xfeff))) {
        text.remove(0, 1);
    }
    QMap<QString, QHash<QString, QString>> groups; // listed alphabetically
    QString group;
    bool inGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            inGroup = true;
            // Creates the group even if no keys follow, so such a model still gives a record. A
            // group listed twice is merged, and the later value of a key wins.
            groups[group];
            continue;
        }
        // The first "=" splits the line, so "url=a=b" gives the value "a=b"; a line with no key
        // before it is skipped.
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0) {
            continue;
        }
        QString value = line.mid(equals + 1).trimmed();
        // The length check keeps a lone quote from counting as a pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        }
        groups[group].insert(line.left(equals).trimmed(), value);
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (!isSafeFirmwareName(it.key())) {
            LOG_ERROR("(fmolugd) firmware index names an unusable model, entry skipped");
            continue;
        }
        UrlFirmware firmware;
        firmware.model = it.key();
        firmware.version = normalizeFirmwareVersion(it.value().value(QStringLiteral("version")));
        firmware.url = it.value().value(QStringLiteral("url"));
        firmwares->append(firmware);
    }
    return true;
}
