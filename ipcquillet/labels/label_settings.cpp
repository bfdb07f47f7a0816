/*
 * Moves the label layout between three places: a LabelSettings record, the static PrinterConfig
 * members and a printer file. Reading goes through a table of keys that point into a fresh record,
 * and the caller's record is replaced only once every key has passed. Writing goes through
 * PrinterConfig and is confirmed by reading the file back and comparing. A new setting therefore
 * has to be added to the key table, both copy functions and the comparison together.
 */
#include "label_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

#include "config_files.h"
#include "printer_config.h"
#include "settings_file_check.h"

namespace
{
// A printer file holds a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxPrinterFileBytes = 1024 * 1024;

// Stands in for QObject::tr(), as these are free functions; the context is fixed to
// "LabelSettings".
QString tr(const char *text)
{
    return QCoreApplication::translate("LabelSettings", text);
}

// One key of [Printer] with the file format's default for a missing key.
struct KeyRef {
    // Exactly one of the pointers below is set, and it decides how the value is parsed and which
    // default applies.
    const char *key;
    double *number = nullptr;
    bool *flag = nullptr;
    QPoint *point = nullptr;
    QString *text = nullptr;
    int *count = nullptr;
    double fallback = 0;
};

// The keys of `s`, in the order of the file.
std::vector<KeyRef> keysOf(LabelSettings &s)
{
    // The lambdas fill KeyRef by position, so reordering its members means changing each of them.
    // A flag's default travels as 1.0 or 0.0 in the shared fallback field.
    auto number = [](const char *k, double *m, double d) {
        return KeyRef{k, m, nullptr, nullptr, nullptr, nullptr, d};
    };
    auto flag = [](const char *k, bool *m, bool d) {
        return KeyRef{k, nullptr, m, nullptr, nullptr, nullptr, d ? 1.0 : 0.0};
    };
    auto point = [](const char *k, QPoint *m) { return KeyRef{k, nullptr, nullptr, m, nullptr, nullptr, 0}; };
    auto text = [](const char *k, QString *m) { return KeyRef{k, nullptr, nullptr, nullptr, m, nullptr, 0}; };
    return {
        number("LabelWidth", &s.labelWidth, 30),
        number("LabelHeight", &s.labelHeight, 15),
        number("FontSize", &s.fontSize, 2.0),
        flag("QRcodeChecked", &s.qrcodeChecked, true),
        point("QRcodePos", &s.qrcodePos),
        number("QRcodeWidthHeight", &s.qrcodeWidthHeight, 8.0),
        flag("SNChecked", &s.snChecked, true),
        point("SNPos", &s.snPos),
        flag("DateChecked", &s.dateChecked, true),
        point("DatePos", &s.datePos),
        flag("MacChecked", &s.macChecked, true),
        point("MacPos", &s.macPos),
        flag("ProductModelChecked", &s.productModelChecked, false),
        point("ProductModelPos", &s.productModelPos),
        text("ProductModelContext", &s.productModelContext),
        flag("ShowInEnglish", &s.showInEnglish, false),
        flag("DoubleRow", &s.doubleRow, false),
        KeyRef{"Copies", nullptr, nullptr, nullptr, nullptr, &s.copies, 1},
        flag("CustomizeQRcodeChecked", &s.customizeQRcodeChecked, false),
        point("CustomizeQRcodePos", &s.customizeQRcodePos),
        text("CustomizeQRcodeContext", &s.customizeQRcodeContext),
        flag("CustomizeChecked_1", &s.customizeChecked1, false),
        point("CustomizePos_1", &s.customizePos1),
        text("CustomizeContext_1", &s.customizeContext1),
        flag("CustomizeChecked_2", &s.customizeChecked2, false),
        point("CustomizePos_2", &s.customizePos2),
        text("CustomizeContext_2", &s.customizeContext2),
    };
}

// Reads one present key into its member; false when the value is not of the
// key's kind.
bool readKey(const KeyRef &k, const QVariant &value)
{
    // A point must have been stored in QSettings' own point notation. A plain "10 20" arrives as a
    // string and is refused.
    if (k.point) {
        if (value.type() != QVariant::Point)
            return false;
        *k.point = value.toPoint();
        return true;
    }
    // QSettings splits an unquoted a,b into a list of two, and the join restores "a,b". The member
    // is written even when the kind turns out wrong, which does no harm because the caller then
    // drops the whole record.
    if (k.text) {
        // An unquoted text with commas reads as a list; it is still a text.
        *k.text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        return value.type() == QVariant::String || value.type() == QVariant::StringList;
    }
    // Numbers, flags and counts must come as one plain string. A decimal comma such as 1,5 arrives
    // as a list and is refused here.
    if (value.type() != QVariant::String)
        return false;
    const QString text = value.toString().trimmed();
    bool ok = false;
    if (k.number) {
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return false;
        *k.number = number;
        return true;
    }
    if (k.flag) {
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            *k.flag = true;
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            *k.flag = false;
            return true;
        }
        // Any whole number is accepted as a flag: 0 is false, and 1 or 2 is true.
        const int number = text.toInt(&ok);
        *k.flag = number != 0;
        return ok;
    }
    const int number = text.toInt(&ok);
    *k.count = number;
    return ok;
}

// Used for a key that is absent from the file. A key that is present but malformed makes the read
// fail instead.
void setFallback(const KeyRef &k)
{
    if (k.number)
        *k.number = k.fallback;
    else if (k.flag)
        *k.flag = k.fallback != 0;
    else if (k.point)
        *k.point = QPoint(0, 0);
    else if (k.text)
        k.text->clear();
    else if (k.count)
        *k.count = static_cast<int>(k.fallback);
}
} // namespace

// A plain copy without limits, so sizes may still be 0; the designer calls limitToControlRanges()
// afterwards.
LabelSettings LabelSettings::fromPrinterConfig()
{
    using P = PrinterConfig;
    LabelSettings s;
    s.labelWidth = P::labelWidth;
    s.labelHeight = P::labelHeight;
    s.fontSize = P::fontSize;
    s.qrcodeChecked = P::qrcodeChecked;
    s.qrcodePos = P::qrcodePos;
    s.qrcodeWidthHeight = P::qrcodeWidthHeight;
    s.snChecked = P::snChecked;
    s.snPos = P::snPos;
    s.dateChecked = P::dateChecked;
    s.datePos = P::datePos;
    s.macChecked = P::macChecked;
    s.macPos = P::macPos;
    s.productModelChecked = P::productModelChecked;
    s.productModelPos = P::productModelPos;
    s.productModelContext = P::productModelContext;
    s.showInEnglish = P::showInEnglish;
    s.doubleRow = P::doubleRow;
    s.copies = P::copies;
    s.customizeQRcodeChecked = P::customizeQRcodeChecked;
    s.customizeQRcodePos = P::customizeQRcodePos;
    s.customizeQRcodeContext = P::customizeQRcodeContext;
    s.customizeChecked1 = P::customizeChecked1;
    s.customizePos1 = P::customizePos1;
    s.customizeContext1 = P::customizeContext1;
    s.customizeChecked2 = P::customizeChecked2;
    s.customizePos2 = P::customizePos2;
    s.customizeContext2 = P::customizeContext2;
    return s;
}

// Changes only the values in memory; writing the file is left to savePrinterConfig(). A field left
// out here would keep its old program-wide value and then fail the comparison in
// writeLabelSettingsFile().
void LabelSettings::toPrinterConfig() const
{
    using P = PrinterConfig;
    P::labelWidth = labelWidth;
    P::labelHeight = labelHeight;
    P::fontSize = fontSize;
    P::qrcodeChecked = qrcodeChecked;
    P::qrcodePos = qrcodePos;
    P::qrcodeWidthHeight = qrcodeWidthHeight;
    P::snChecked = snChecked;
    P::snPos = snPos;
    P::dateChecked = dateChecked;
    P::datePos = datePos;
    P::macChecked = macChecked;
    P::macPos = macPos;
    P::productModelChecked = productModelChecked;
    P::productModelPos = productModelPos;
    P::productModelContext = productModelContext;
    P::showInEnglish = showInEnglish;
    P::doubleRow = doubleRow;
    P::copies = copies;
    P::customizeQRcodeChecked = customizeQRcodeChecked;
    P::customizeQRcodePos = customizeQRcodePos;
    P::customizeQRcodeContext = customizeQRcodeContext;
    P::customizeChecked1 = customizeChecked1;
    P::customizePos1 = customizePos1;
    P::customizeContext1 = customizeContext1;
    P::customizeChecked2 = customizeChecked2;
    P::customizePos2 = customizePos2;
    P::customizeContext2 = customizeContext2;
}

void LabelSettings::limitToControlRanges()
{
    // NaN would pass through min and max unchanged because its comparisons are false, so any
    // non-finite value becomes the low end. Otherwise a width of 0 becomes 1 and a width of 100
    // becomes 70.
    auto limit = [](double value, double low, double high) {
        return std::isfinite(value) ? std::min(std::max(value, low), high) : low;
    };
    labelWidth = limit(labelWidth, 1.0, 70.0);
    labelHeight = limit(labelHeight, 1.0, 55.0);
    qrcodeWidthHeight = limit(qrcodeWidthHeight, 1.0, 30.0);
    fontSize = limit(fontSize, 1.0, 5.0);
    copies = std::min(std::max(copies, 1), 2);
}

// Doubles are compared exactly, so a value that lost digits on its way through the file counts as
// different.
bool LabelSettings::operator==(const LabelSettings &o) const
{
    return labelWidth == o.labelWidth && labelHeight == o.labelHeight && fontSize == o.fontSize &&
           qrcodeChecked == o.qrcodeChecked && qrcodePos == o.qrcodePos && qrcodeWidthHeight == o.qrcodeWidthHeight &&
           snChecked == o.snChecked && snPos == o.snPos && dateChecked == o.dateChecked && datePos == o.datePos &&
           macChecked == o.macChecked && macPos == o.macPos && productModelChecked == o.productModelChecked &&
           productModelPos == o.productModelPos && productModelContext == o.productModelContext &&
           showInEnglish == o.showInEnglish && doubleRow == o.doubleRow && copies == o.copies &&
           customizeQRcodeChecked == o.customizeQRcodeChecked && customizeQRcodePos == o.customizeQRcodePos &&
           customizeQRcodeContext == o.customizeQRcodeContext && customizeChecked1 == o.customizeChecked1 &&
           customizePos1 == o.customizePos1 && customizeContext1 == o.customizeContext1 &&
           customizeChecked2 == o.customizeChecked2 && customizePos2 == o.customizePos2 &&
           customizeContext2 == o.customizeContext2;
}

// Values are checked for kind, not for range: a width of 500 is accepted, and the caller has to
// limit it. Keys outside the table are ignored.
bool readLabelSettingsFile(const QString &path, LabelSettings *out, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    // Returns false so that each refusal is a single return statement. `error` may be null when
    // the caller needs no message.
    auto fail = [&](const QString &why) {
        if (error)
            *error = tr("%1 is not a label printer settings file: %2").arg(name, why);
        return false;
    };
    QFile file(absoluteConfigPath(path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(tr("it cannot be read"));
    // Checked before readAll(), so a huge file is never pulled into memory. Exactly 1 MiB still
    // passes.
    if (file.size() > kMaxPrinterFileBytes)
        return fail(tr("it is too large"));
    const QByteArray bytes = file.readAll();
    file.close();
    // Values nested deep enough overflow QSettings' parser.
    if (settingsTextNulCount(bytes) > kMaxSettingsFileNulBytes)
        return fail(tr("it holds binary values nested too deep"));

    // QSettings keeps the contents of every file it opened in a process-wide
    // cache, unsaved changes included; a fresh copy is read from disk.
    QTemporaryFile copy;
    // flush() pushes the buffered bytes out, so a full disk shows up here and not as a shortened
    // file that QSettings would parse.
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return fail(tr("it cannot be read"));
    // Closing keeps the file on disk; it is removed when `copy` is destroyed, after `settings`,
    // which is declared later.
    copy.close();
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    // Must be set before the first value is read, or non-ASCII texts would be decoded with the
    // wrong codec.
    settings.setIniCodec(QTextCodec::codecForName("utf-8"));
    if (settings.status() != QSettings::NoError)
        return fail(tr("it is not an INI file"));
    // The spelling must match exactly, so a file with only [printer] is refused.
    if (!settings.childGroups().contains(QStringLiteral("Printer"), Qt::CaseSensitive))
        return fail(tr("it has no [Printer] group"));

    LabelSettings read;
    settings.beginGroup(QStringLiteral("Printer"));
    // The table points into `read`, which outlives the loop. The first bad key in table order ends
    // the read and is the one named in the message.
    for (const KeyRef &k : keysOf(read)) {
        const QString key = QLatin1String(k.key);
        if (!settings.contains(key)) {
            setFallback(k);
        } else if (!readKey(k, settings.value(key))) {
            return fail(tr("the value of %1 is not valid").arg(key));
        }
    }
    settings.endGroup();
    *out = read;
    return true;
}

bool writeLabelSettingsFile(const QString &path, const LabelSettings &settings, QString *error)
{
    // This happens before the write, so PrinterConfig holds the new settings even when the
    // function returns false.
    settings.toPrinterConfig();
    // QSettings replaces the file through a temporary file and a rename, so
    // a failed write leaves the old file as it was.
    savePrinterConfig(path);
    LabelSettings written;
    // The read-back alone decides success. If the old file is still there, its differing values
    // give false; a key missing from the file reads as its default, so a width of 40 would come
    // back as 30 and be noticed.
    if (readLabelSettingsFile(path, &written, nullptr) && written == settings)
        return true;
    if (error)
        *error = tr("%1 could not be written").arg(QFileInfo(path).fileName());
    return false;
}
