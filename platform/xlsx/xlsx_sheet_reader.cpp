/*
 * Turns the XML of the shared strings and of one sheet into values, in a single forward pass each.
 * readSharedStrings() has to run first, because readSheetCells() looks up the text of string cells
 * by index in its result. The sheet pass tracks the current row and column, as a file may leave
 * out either position, and stops with an error on positions that are out of range or contradict
 * each other. Both functions empty their output before they start.
 */
#include "xlsx_sheet_reader.h"

#include <QXmlStreamReader>

#include <cmath>

#include "xlsx_cell_ref.h"

namespace xlsx
{

namespace
{

// The text of a rich-text element (<si> or <is>): its <t> runs joined,
// phonetic runs (<rPh>) left out. Leaves the reader on the element's end.
QString readRichText(QXmlStreamReader &reader)
{
    QString text;
    int phoneticDepth = 0;
    const int startDepth = 1;
    // The opening tag is already read, so depth starts at 1 and the loop ends when the matching
    // end tag brings it to 0. In <si><r><t>A</t></r><rPh><t>x</t></rPh></si>, "A" is read at depth
    // 3, "x" is passed over because phoneticDepth is 1, and </si> ends the loop with "A".
    int depth = startDepth;
    while (!reader.atEnd() && depth >= startDepth) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (reader.name() == QLatin1String("rPh"))
                ++phoneticDepth;
            else if (reader.name() == QLatin1String("t") && phoneticDepth == 0) {
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText() has consumed the end tag of <t>, so the branch below will not
                // see it and the level is taken off here.
                --depth;
            }
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("rPh") && phoneticDepth > 0)
                --phoneticDepth;
            --depth;
        }
    }
    return text;
}

QString xmlError(const QXmlStreamReader &reader, const char *part)
{
    return QStringLiteral("bad XML in %1 at line %2: %3")
        .arg(QLatin1String(part))
        .arg(reader.lineNumber())
        .arg(reader.errorString());
}

// "12" and "12.0" give the integer 12, "1.5" stays a double, and text that is no number, an empty
// one included, comes back as it is. The bound is 2 to the power of 53, which also keeps the cast
// within the range of qlonglong.
QVariant numberValue(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        return text;
    // Whole numbers read back as integers while a double holds them exactly.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
        return qlonglong(d);
    return d;
}

} // namespace

bool readSharedStrings(const QByteArray &xml, QStringList &strings, QString &error)
{
    strings.clear();
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            strings.append(readRichText(reader));
    }
    if (reader.hasError()) {
        error = xmlError(reader, "the shared strings");
        return false;
    }
    return true;
}

bool readSheetCells(const QByteArray &xml, const QStringList &sharedStrings, CellMap &cells, QString &error)
{
    cells.clear();
    QXmlStreamReader reader(xml);
    bool inSheetData = false;
    int row = 0;
    int column = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("sheetData"))
            inSheetData = false;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (reader.name() == QLatin1String("row")) {
            // The row number is optional; without it a row follows the one before.
            const QString r = reader.attributes().value(QLatin1String("r")).toString();
            bool ok = true;
            const int number = r.isEmpty() ? row + 1 : r.toInt(&ok);
            // Row numbers have to rise. After row 5 a row without a number is row 6, while a
            // second 5 or a 4 is refused, so the cells of one row come from one element.
            if (!ok || number < 1 || number > kMaxRow || number <= row) {
                error = QStringLiteral("bad row number \"%1\" in the sheet").arg(r);
                return false;
            }
            row = number;
            column = 0;
            continue;
        }
        if (reader.name() != QLatin1String("c"))
            continue;
        if (row == 0) {
            error = QStringLiteral("a cell outside a row in the sheet");
            return false;
        }
        const QXmlStreamAttributes attrs = reader.attributes();
        const QString ref = attrs.value(QLatin1String("r")).toString();
        int cellRow = row;
        int cellColumn = column + 1;
        // Without a reference the cell follows the one before it: after "B7" it is column 3 of row
        // 7. A reference that names another row than the enclosing one is an error, as the two
        // positions could not both be right.
        if (!ref.isEmpty() && (!parseCellRef(ref, cellRow, cellColumn) || cellRow != row)) {
            error = QStringLiteral("bad cell reference \"%1\" in row %2").arg(ref).arg(row);
            return false;
        }
        if (cellColumn > kMaxColumn) {
            error = QStringLiteral("too many cells in row %1").arg(row);
            return false;
        }
        column = cellColumn;
        const QString type = attrs.value(QLatin1String("t")).toString();
        QVariant value;
        bool hasValue = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == QLatin1String("c"))
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("v")) {
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                hasValue = true;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = text.trimmed().toInt(&ok);
                    // Indexes start at 0, so three strings allow 0 to 2. A bad index fails the
                    // whole sheet rather than giving an empty cell.
                    if (!ok || index < 0 || index >= sharedStrings.size()) {
                        error = QStringLiteral("cell %1 names shared string %2 of %3")
                                    .arg(cellRef(cellRow, cellColumn), text)
                                    .arg(sharedStrings.size());
                        return false;
                    }
                    value = sharedStrings.at(index);
                } else if (type == QLatin1String("b")) {
                    value = text.trimmed() == QLatin1String("1");
                } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                           type == QLatin1String("inlineStr")) {
                    // Text types skip the number conversion, so "007" stays text here, where the
                    // branch below would make it 7. Error values are kept as their text too.
                    value = text;
                } else {
                    value = numberValue(text);
                }
            } else if (reader.name() == QLatin1String("is")) {
                value = readRichText(reader);
                hasValue = true;
            } else {
                // Skipping the whole element keeps anything nested in it from being taken for a
                // value or for the end of the cell. A formula cell is therefore read as the result
                // stored in its <v>.
                reader.skipCurrentElement(); // formulas and extensions
            }
        }
        // A cell that has only a style is not stored, so it does not widen the used range.
        if (hasValue)
            cells.insert(cellKey(cellRow, cellColumn), value);
    }
    // Broken XML ends both loops early and is noticed only here, when cells may already hold the
    // part before the error. The caller has to discard them on false, as Document::fail() does.
    if (reader.hasError()) {
        error = xmlError(reader, "the sheet");
        return false;
    }
    return true;
}

} // namespace xlsx
