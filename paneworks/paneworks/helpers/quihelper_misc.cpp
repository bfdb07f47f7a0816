// Platform-neutral part of QUIHelper's miscellaneous helpers.
#include "quihelper.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableView>
#include <QTextCodec>
#include <QUuid>

#include <cmath>
#include <cstdlib>

namespace
{

bool missingOrEmpty(const QString &file)
{
    const QFileInfo info(file);
    return !info.exists() || info.size() == 0;
}

// Puts the source in place only where the target is missing or has no bytes. A target with
// contents is never overwritten, so it is fine to call this on every start.
void replaceMissingOrEmpty(const QString &sourceFile, const QString &targetFile)
{
    if (!missingOrEmpty(targetFile)) {
        return;
    }
    // QFile::copy refuses to overwrite, so an empty target has to be removed first.
    if (QFile::exists(targetFile)) {
        QFile::remove(targetFile);
    }
    QUIHelper::copyFile(sourceFile, targetFile);
}

// bounded(k): a uniform number from 0 to k - 1 out of one 32-bit draw; an empty
// range (k < 1) gives 0 instead of a negative offset.
qint64 boundedDraw(qint64 k)
{
    if (k < 1) {
        return 0;
    }
    const quint64 r = QRandomGenerator::global()->generate();
    // Scales the draw instead of taking a remainder: k = 10 and r = 0x80000000 give 5. As r is
    // below 2^32, the result stays below k. The largest k used here is 2^32, for the full int
    // range, and its product still fits in 64 unsigned bits.
    return static_cast<qint64>((static_cast<quint64>(k) * r) >> 32);
}

// Null where Qt has no such codec, which both callers test. Qt owns the codec; it must not be
// deleted.
QTextCodec *gbkCodec()
{
    return QTextCodec::codecForName("GBK");
}

} // namespace

// Fails for a missing, empty or unreadable file and for a line whose only equals sign ends it.
// "key=" fails, while "[section]" with one piece and "key=a=b" with three pass.
bool QUIHelper::checkIniFile(const QString &iniFile)
{
    QFile file(iniFile);
    if (file.size() == 0 || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // readLine keeps the line ending; left in place, it would make "key=" look as if it had a
        // value.
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        const QStringList pieces = line.split(QLatin1Char('='));
        if (pieces.size() == 2 && pieces.at(1).isEmpty()) {
            return false;
        }
    }
    return true;
}

QList<QColor> QUIHelper::getColorList()
{
    static const QList<QColor> colors = {
        QColor(0, 176, 180),   QColor(0, 113, 193),  QColor(255, 192, 0),  QColor(72, 103, 149), QColor(185, 87, 86),
        QColor(0, 177, 125),   QColor(214, 77, 84),  QColor(71, 164, 233), QColor(34, 163, 169), QColor(59, 123, 156),
        QColor(162, 121, 197), QColor(72, 202, 245), QColor(0, 150, 121),  QColor(111, 9, 176),  QColor(250, 170, 20),
    };
    return colors;
}

QStringList QUIHelper::getColorNames()
{
    QStringList names;
    for (const QColor &color : getColorList()) {
        // The name has the form #rrggbb: the first colour, 0, 176, 180, gives #00b0b4.
        names << color.name();
    }
    return names;
}

QColor QUIHelper::getRandColor()
{
    const QList<QColor> colors = getColorList();
    // The upper bound is exclusive, so the index stays inside the list.
    return colors.at(QRandomGenerator::global()->bounded(colors.size()));
}

float QUIHelper::getRandFloat(float min, float max)
{
    const int r = std::rand();
    // The remainder gives 100 steps from 0.00 to 0.99, so max itself isn't reached: for 2 to 4, r
    // = 150 leaves 50 and gives 3.
    return min + static_cast<float>(r % 100) / 100.0f * std::abs(max - min);
}

QStringList QUIHelper::getRandPoint(int count, float baseX, float baseY, float rangeX, float rangeY)
{
    QStringList points;
    for (int i = 0; i < count; ++i) {
        // generateDouble stays below 1, so a positive range excludes its upper end. A count of 0
        // or less gives an empty list.
        const double x = baseX + QRandomGenerator::global()->generateDouble() * rangeX;
        const double y = baseY + QRandomGenerator::global()->generateDouble() * rangeY;
        points << QStringLiteral("%1,%2").arg(x, 0, 'f', 8).arg(y, 0, 'f', 8);
    }
    return points;
}

// The flags say which ends may be drawn. For 1 to 3 the span is 2: both ends give 1 to 3, min
// alone 1 or 2, max alone 2 or 3, and neither leaves 2.
double QUIHelper::getRandValue(int min, int max, bool containMin, bool containMax)
{
    // Widened before subtracting, because the distance between two ints may not fit in an int.
    const qint64 span = static_cast<qint64>(max) - min;
    qint64 value;
    if (containMin && containMax) {
        value = min + boundedDraw(span + 1);
    } else if (containMin) {
        value = min + boundedDraw(span);
    } else if (containMax) {
        value = min + 1 + boundedDraw(span);
    } else {
        value = min + 1 + boundedDraw(span - 1);
    }
    return static_cast<double>(value);
}

int QUIHelper::getRangeValue(int oldMin, int oldMax, int oldValue, int newMin, int newMax)
{
    // An old range without width would divide by zero below.
    if (oldMax == oldMin) {
        return newMin;
    }
    // Multiplying before dividing keeps the fraction until the end: 25 in 0 to 100 mapped to 0 to
    // 200 gives 5000 / 100 = 50. The division drops the remainder, and a value outside the old
    // range isn't clamped.
    const qint64 product = (static_cast<qint64>(newMax) - newMin) * (static_cast<qint64>(oldValue) - oldMin);
    return static_cast<int>(newMin + product / (static_cast<qint64>(oldMax) - oldMin));
}

void QUIHelper::initDb(const QString &dbFile)
{
    // The starting database is a Qt resource named after the application, and is used only while
    // the real file is missing or empty.
    replaceMissingOrEmpty(QStringLiteral(":/%1.db").arg(QUIHelper::appName()), dbFile);
}

void QUIHelper::initFile(const QString &sourceFile, const QString &targetFile)
{
    replaceMissingOrEmpty(sourceFile, targetFile);
}

// One row height serves the rows and the horizontal header alike. headVisible concerns the
// vertical header only.
void QUIHelper::initTableView(QTableView *tableView, int rowHeight, bool headVisible, bool edit, bool stretchLast,
                              bool clickable)
{
    tableView->setProperty("model", true);
    tableView->setWordWrap(false);
    tableView->setTextElideMode(Qt::ElideNone);
    tableView->setAlternatingRowColors(false);
    tableView->verticalHeader()->setVisible(headVisible);
    tableView->horizontalHeader()->setHighlightSections(false);
    tableView->horizontalHeader()->setStretchLastSection(stretchLast);
    tableView->horizontalHeader()->setMinimumSectionSize(0);
    tableView->horizontalHeader()->setFixedHeight(rowHeight);
    tableView->verticalHeader()->setDefaultSectionSize(rowHeight);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->horizontalHeader()->setSectionsClickable(clickable);
    if (edit) {
        // With CurrentChanged a cell opens for editing as soon as it becomes current, without
        // waiting for a double click.
        tableView->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked);
    } else {
        tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

QByteArray QUIHelper::utf8ToGbk(const char *text)
{
    QTextCodec *codec = gbkCodec();
    if (!codec) {
        return QByteArray();
    }
    // Goes through QString, as the codec converts only between Unicode and GBK. A null pointer
    // counts as empty text.
    return codec->fromUnicode(QString::fromUtf8(text ? text : ""));
}

QString QUIHelper::gbkToUtf8(const char *data)
{
    QTextCodec *codec = gbkCodec();
    if (!codec) {
        return QString();
    }
    // Reads up to the first zero byte, so the data must be zero-terminated.
    return codec->toUnicode(data ? data : "");
}

QString QUIHelper::getUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Clang defines __GNUC__ as well, so it has to be tested first or it would be reported as GCC.
QString QUIHelper::getCompilerString()
{
#if defined(__clang__)
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    return QStringLiteral("<unknown>");
#endif
}
