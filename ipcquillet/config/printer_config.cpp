/*
 * Reads and writes the label layout through one table that links each INI key to a static member
 * of PrinterConfig. Loading, saving and resetting all loop over printerKeys and choose the
 * conversion by which pointer of the entry is set. Loading replaces the members from the file, and
 * saving writes them back under the same keys. Both first let acceptOrSetAsideSettingsFile check
 * the file, since QSettings must not parse a refused one.
 */
#include "printer_config.h"

#include "config_files.h"
#include "settings_file_check.h"

#include <QSettings>
#include <QTextCodec>
#include <QVariant>

#include <vector>

// These are the values before a file is read. They differ from the fallbacks in printerKeys:
// labelWidth is 0 here, but 30 after loading a [Printer] group without LabelWidth.
double PrinterConfig::labelWidth = 0;
double PrinterConfig::labelHeight = 0;
double PrinterConfig::fontSize = 0;
bool PrinterConfig::qrcodeChecked = false;
QPoint PrinterConfig::qrcodePos;
double PrinterConfig::qrcodeWidthHeight = 0;
bool PrinterConfig::snChecked = false;
QPoint PrinterConfig::snPos;
bool PrinterConfig::dateChecked = false;
QPoint PrinterConfig::datePos;
bool PrinterConfig::macChecked = false;
QPoint PrinterConfig::macPos;
bool PrinterConfig::productModelChecked = false;
QPoint PrinterConfig::productModelPos;
QString PrinterConfig::productModelContext;
bool PrinterConfig::showInEnglish = false;
bool PrinterConfig::doubleRow = false;
int PrinterConfig::copies = 1;
bool PrinterConfig::customizeQRcodeChecked = false;
QPoint PrinterConfig::customizeQRcodePos;
QString PrinterConfig::customizeQRcodeContext;
bool PrinterConfig::customizeChecked1 = false;
QPoint PrinterConfig::customizePos1;
QString PrinterConfig::customizeContext1;
bool PrinterConfig::customizeChecked2 = false;
QPoint PrinterConfig::customizePos2;
QString PrinterConfig::customizeContext2;

namespace
{
const char *const kGroup = "Printer";

// One key of [Printer]: where its member lives and its default.
struct PrinterKey {
    const char *key = nullptr;
    // An entry has exactly one of these five pointers set, and that pointer doubles as its type
    // tag. A new kind of value needs a pointer here, a maker function and a branch in reset, load
    // and save.
    double *number = nullptr;
    bool *flag = nullptr;
    QPoint *point = nullptr;
    QString *text = nullptr;
    int *count = nullptr;
    // Used by loadPrinterConfig when the group exists but the key does not; resetToDefaults
    // ignores it.
    QVariant fallback;
};

// The maker functions set one pointer each and leave the others null, which keeps the rule of a
// single type tag.
PrinterKey numberKey(const char *key, double *member, double fallback)
{
    PrinterKey k;
    k.key = key;
    k.number = member;
    k.fallback = fallback;
    return k;
}
PrinterKey flagKey(const char *key, bool *member, bool fallback)
{
    PrinterKey k;
    k.key = key;
    k.flag = member;
    k.fallback = fallback;
    return k;
}
PrinterKey pointKey(const char *key, QPoint *member)
{
    PrinterKey k;
    k.key = key;
    k.point = member;
    k.fallback = QPoint(0, 0);
    return k;
}
PrinterKey textKey(const char *key, QString *member)
{
    PrinterKey k;
    k.key = key;
    k.text = member;
    k.fallback = QString();
    return k;
}
PrinterKey countKey(const char *key, int *member, int fallback)
{
    PrinterKey k;
    k.key = key;
    k.count = member;
    k.fallback = fallback;
    return k;
}

// The keys in the order they are read and written.
const std::vector<PrinterKey> &printerKeys()
{
    using P = PrinterConfig;
    // Built on the first call and then shared. The entries point at static members, so the
    // pointers stay valid for the whole run.
    static const std::vector<PrinterKey> keys = {
        numberKey("LabelWidth", &P::labelWidth, 30),
        numberKey("LabelHeight", &P::labelHeight, 15),
        numberKey("FontSize", &P::fontSize, 2.0),
        flagKey("QRcodeChecked", &P::qrcodeChecked, true),
        pointKey("QRcodePos", &P::qrcodePos),
        numberKey("QRcodeWidthHeight", &P::qrcodeWidthHeight, 8.0),
        flagKey("SNChecked", &P::snChecked, true),
        pointKey("SNPos", &P::snPos),
        flagKey("DateChecked", &P::dateChecked, true),
        pointKey("DatePos", &P::datePos),
        flagKey("MacChecked", &P::macChecked, true),
        pointKey("MacPos", &P::macPos),
        flagKey("ProductModelChecked", &P::productModelChecked, false),
        pointKey("ProductModelPos", &P::productModelPos),
        textKey("ProductModelContext", &P::productModelContext),
        flagKey("ShowInEnglish", &P::showInEnglish, false),
        flagKey("DoubleRow", &P::doubleRow, false),
        countKey("Copies", &P::copies, 1),
        flagKey("CustomizeQRcodeChecked", &P::customizeQRcodeChecked, false),
        pointKey("CustomizeQRcodePos", &P::customizeQRcodePos),
        textKey("CustomizeQRcodeContext", &P::customizeQRcodeContext),
        flagKey("CustomizeChecked_1", &P::customizeChecked1, false),
        pointKey("CustomizePos_1", &P::customizePos1),
        textKey("CustomizeContext_1", &P::customizeContext1),
        flagKey("CustomizeChecked_2", &P::customizeChecked2, false),
        pointKey("CustomizePos_2", &P::customizePos2),
        textKey("CustomizeContext_2", &P::customizeContext2),
    };
    return keys;
}

// Booleans are stored as 0 and 1; "true"/"false" from a hand edit read too.
bool readFlag(const QVariant &value)
{
    // Text that is neither "true" nor a number converts to 0 and so reads as false, while "2"
    // reads as true.
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    return text.toInt() != 0;
}
} // namespace

void PrinterConfig::resetToDefaults()
{
    // Clears by type rather than by fallback, so the result matches the static initialisers above
    // and not an empty [Printer] group.
    for (const PrinterKey &k : printerKeys()) {
        if (k.number) {
            *k.number = 0;
        } else if (k.flag) {
            *k.flag = false;
        } else if (k.point) {
            *k.point = QPoint();
        } else if (k.text) {
            k.text->clear();
        } else if (k.count) {
            *k.count = 0;
        }
    }
    // The loop has just set copies to 0, the one member whose initial value is not zero or empty,
    // so this line must follow it.
    copies = 1;
}

void loadPrinterConfig(const QString &path)
{
    const QString file = absoluteConfigPath(path);
    // False means the file must not be opened, and the members keep their values. After a refused
    // file was moved aside the result is true, and the missing group ends the load below.
    if (!acceptOrSetAsideSettingsFile(file)) {
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("utf-8"));
    // Without this test a file lacking the group would set every member to its fallback. The match
    // is case-sensitive, so [printer] does not count.
    if (!settings.childGroups().contains(QLatin1String(kGroup), Qt::CaseSensitive)) {
        return;
    }
    settings.beginGroup(QLatin1String(kGroup));
    for (const PrinterKey &k : printerKeys()) {
        // The fallback stands in for an absent key only. A LabelWidth of "abc" is present, fails
        // to convert and gives 0, not 30.
        const QVariant value = settings.value(QLatin1String(k.key), k.fallback);
        if (k.number) {
            *k.number = value.toDouble();
        } else if (k.flag) {
            *k.flag = readFlag(value);
        } else if (k.point) {
            // A plain number instead of a point reads as (0, 0).
            *k.point = value.type() == QVariant::Point ? value.toPoint() : QPoint(0, 0);
        } else if (k.text) {
            *k.text = value.toString();
        } else if (k.count) {
            *k.count = value.toInt();
        }
    }
    settings.endGroup();
}

void savePrinterConfig(const QString &path)
{
    // QSettings reads the file again before it writes it back.
    const QString file = absoluteConfigPath(path);
    if (!acceptOrSetAsideSettingsFile(file)) {
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("utf-8"));
    settings.beginGroup(QLatin1String(kGroup));
    for (const PrinterKey &k : printerKeys()) {
        QVariant value;
        if (k.number) {
            value = *k.number;
        } else if (k.flag) {
            // Stored as a number, which readFlag turns back with toInt.
            value = *k.flag ? 1 : 0;
        } else if (k.point) {
            // QSettings writes a QPoint in its own typed notation and returns it as a
            // QVariant::Point, the type the loader checks for.
            value = *k.point;
        } else if (k.text) {
            value = *k.text;
        } else if (k.count) {
            value = *k.count;
        }
        // Replaces the listed keys only; other keys and groups in the file stay.
        settings.setValue(QLatin1String(k.key), value);
    }
    settings.endGroup();
    // Writes to disk here rather than leaving it to the destructor.
    settings.sync();
}
