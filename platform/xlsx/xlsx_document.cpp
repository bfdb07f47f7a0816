/*
 * Opens a workbook by following its relationships: the package root names the workbook part, the
 * workbook lists sheet ids, and its own relationships turn the chosen id into a sheet part. The
 * cells of that sheet go into cells_, which answers reads, while changes_ collects the writes that
 * the sheet's XML does not have yet. save() merges changes_ into that XML, puts the result into
 * package_ and writes the package out. Writing and saving need a load that succeeded.
 */
#include "xlsx_document.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include "xlsx_sheet_writer.h"

namespace xlsx
{

namespace
{

// Types are compared by their ending, since the transitional and strict forms of the format put
// different prefixes before it. The leading slash makes the whole last segment match, not just the
// tail of a longer word.
const QLatin1String kOfficeDocumentRel("/officeDocument");
const QLatin1String kWorksheetRel("/worksheet");
const QLatin1String kSharedStringsRel("/sharedStrings");

struct Relationship {
    QString type;
    QString target; // a part name inside the package
};

// The folder of a part ("xl/workbook.xml" -> "xl/").
QString partFolder(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
QString relsPartOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a relationship target against the folder of its source, inside
// the package only: ".." never climbs above the package root. The result
// only names an entry of the in-memory package, never a file.
bool resolveTarget(const QString &folder, const QString &target, QString &part)
{
    // A leading slash means the package root, otherwise the source's folder comes first. From
    // "xl/", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "../docProps/app.xml" gives
    // "docProps/app.xml", and "../../a.xml" is refused because nothing is left to remove at the
    // second "..".
    QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    QStringList out;
    for (const QString &segment : joined.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (out.isEmpty())
                return false;
            out.removeLast();
            continue;
        }
        out.append(segment);
    }
    if (out.isEmpty())
        return false;
    part = out.join(QLatin1Char('/'));
    return true;
}

bool readRelationships(const QByteArray &xml, const QString &sourceFolder, QHash<QString, Relationship> &rels,
                       QString &error)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attrs = reader.attributes();
        if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        Relationship rel;
        rel.type = attrs.value(QLatin1String("Type")).toString();
        // A target that does not resolve is left out rather than failing the load. It matters only
        // if load() needs that id later, and then the lookup there fails.
        if (!resolveTarget(sourceFolder, attrs.value(QLatin1String("Target")).toString(), rel.target))
            continue;
        rels.insert(attrs.value(QLatin1String("Id")).toString(), rel);
    }
    if (reader.hasError()) {
        error = QStringLiteral("bad XML in a relationships part at line %1: %2")
                    .arg(reader.lineNumber())
                    .arg(reader.errorString());
        return false;
    }
    return true;
}

// The relationship ids of the sheets in order, and the active tab.
bool readWorkbook(const QByteArray &xml, QStringList &sheetIds, int &activeTab, QString &error)
{
    QXmlStreamReader reader(xml);
    activeTab = 0;
    bool firstView = true;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("workbookView") && firstView) {
            firstView = false;
            const QStringRef tab = reader.attributes().value(QLatin1String("activeTab"));
            if (!tab.isEmpty())
                activeTab = tab.toInt();
        } else if (reader.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                // name() is the local name without its prefix, so this finds "r:id" whatever
                // prefix the file uses, and does not match "sheetId".
                if (a.name() == QLatin1String("id"))
                    sheetIds.append(a.value().toString());
            }
        }
    }
    if (reader.hasError()) {
        error =
            QStringLiteral("bad XML in the workbook at line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    return true;
}

} // namespace

Document::Document(const QString &path, const Limits &limits) : path_(path)
{
    loaded_ = load(limits);
}

// Clears the cells, so a load that fails part way through the sheet leaves none of them behind.
// Returns false so that load() can report and return in one statement.
bool Document::fail(const QString &error)
{
    error_ = error;
    cells_.clear();
    return false;
}

bool Document::load(const Limits &limits)
{
    if (!package_.load(path_, limits))
        return fail(package_.errorString());

    QHash<QString, Relationship> rootRels;
    if (!package_.contains(QStringLiteral("_rels/.rels")))
        return fail(QStringLiteral("%1 has no package relationships").arg(path_));
    if (!readRelationships(package_.entry(QStringLiteral("_rels/.rels")), QString(), rootRels, error_))
        return fail(error_);
    QString workbookPart;
    for (const Relationship &rel : rootRels) {
        if (rel.type.endsWith(kOfficeDocumentRel))
            workbookPart = rel.target;
    }
    if (workbookPart.isEmpty() || !package_.contains(workbookPart))
        return fail(QStringLiteral("%1 has no workbook part").arg(path_));

    QStringList sheetIds;
    int activeTab = 0;
    if (!readWorkbook(package_.entry(workbookPart), sheetIds, activeTab, error_))
        return fail(error_);
    QHash<QString, Relationship> bookRels;
    if (!readRelationships(package_.entry(relsPartOf(workbookPart)), partFolder(workbookPart), bookRels, error_))
        return fail(error_);
    // A tab number outside the list falls back to the first sheet: 5 with three sheets becomes 0.
    // With no sheets it is 0 as well, so the emptiness test below has to come before at().
    if (activeTab < 0 || activeTab >= sheetIds.size())
        activeTab = 0;
    if (sheetIds.isEmpty() || !bookRels.contains(sheetIds.at(activeTab)))
        return fail(QStringLiteral("%1 has no sheet").arg(path_));
    const Relationship sheetRel = bookRels.value(sheetIds.at(activeTab));
    // The active tab can be another kind of sheet, such as a chart sheet, which has no cells to
    // read. The load then fails instead of moving on to another sheet.
    if (!sheetRel.type.endsWith(kWorksheetRel) || !package_.contains(sheetRel.target))
        return fail(QStringLiteral("%1: the current sheet is not a worksheet part").arg(path_));
    sheetPart_ = sheetRel.target;

    // The shared strings have to be complete before the sheet is read, because its cells hold only
    // indexes into this list. A workbook without such a part is accepted and leaves the list
    // empty.
    QStringList sharedStrings;
    for (const Relationship &rel : bookRels) {
        if (!rel.type.endsWith(kSharedStringsRel))
            continue;
        if (!package_.contains(rel.target))
            return fail(QStringLiteral("%1: the shared strings part is missing").arg(path_));
        if (!readSharedStrings(package_.entry(rel.target), sharedStrings, error_))
            return fail(error_);
    }
    if (!readSheetCells(package_.entry(sheetPart_), sharedStrings, cells_, error_))
        return fail(error_);
    return true;
}

CellRange Document::dimension() const
{
    if (cells_.isEmpty())
        return CellRange();
    int firstColumn = kMaxColumn;
    int lastColumn = 1;
    // The rows come from the first and last key, which relies on keys sorting by row first;
    // columns need the full scan. With cells D1 and B2 the keys give rows 1 to 2 and the scan
    // columns 2 to 4, so the range is B1:D2, although neither B1 nor D2 holds a value.
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
        firstColumn = qMin(firstColumn, keyColumn(it.key()));
        lastColumn = qMax(lastColumn, keyColumn(it.key()));
    }
    return CellRange(keyRow(cells_.firstKey()), firstColumn, keyRow(cells_.lastKey()), lastColumn);
}

QVariant Document::read(int row, int column) const
{
    return cells_.value(cellKey(row, column));
}

bool Document::write(int row, int column, const QVariant &value)
{
    if (!loaded_ || row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
        return false;
    const quint64 key = cellKey(row, column);
    // A null QVariant empties the cell, but a null QString counts as text and is stored. Without
    // the type test, writing such a string would remove the cell.
    if (value.isNull() && value.userType() != QMetaType::QString)
        cells_.remove(key);
    else
        cells_.insert(key, value);
    // The null is recorded too, since a removed cell is no longer in cells_ and save() would
    // otherwise not learn of it. A second write to the same cell replaces the first, so only the
    // last value reaches the file.
    changes_.insert(key, value);
    return true;
}

bool Document::save()
{
    if (!loaded_) {
        error_ = QStringLiteral("no workbook loaded");
        return false;
    }
    if (!changes_.isEmpty()) {
        QString error;
        // dimension() is taken from cells_, which already has the changes, so the range passed on
        // fits the sheet as it will be. An empty result means failure and leaves both package_ and
        // changes_ as they were.
        const QByteArray sheet = rewriteSheet(package_.entry(sheetPart_), changes_, dimension(), error);
        if (sheet.isEmpty()) {
            error_ = error;
            return false;
        }
        package_.setEntry(sheetPart_, sheet);
        // The package entry holds these changes from here on. If writing the file below fails,
        // another save() writes that entry again without a second rewrite.
        changes_.clear();
    }
    if (!package_.save(path_)) {
        error_ = package_.errorString();
        return false;
    }
    return true;
}

} // namespace xlsx
