/*
 * Streams a sheet's XML from a pull reader to a writer token by token, merging a sorted set of
 * cell changes on the way. Changes wait grouped by row; when a row of the file arrives, earlier
 * waiting rows are written first and its own changes move to a per-row map, which is merged
 * against the row's cells in the same manner. Whatever remains is written just before the closing
 * tag of the row or of the cell data. This merge relies on the file listing rows and columns in
 * ascending order.
 */
#include "xlsx_sheet_writer.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace xlsx
{

namespace
{

// The reader runs without namespace processing, so names and xmlns
// attributes are copied exactly as the file spells them; elements are
// matched on their local name.
QStringRef localName(const QXmlStreamReader &reader)
{
    // A prefixed name such as "x:row" yields "row"; without a colon the name is returned whole.
    const QStringRef name = reader.name();
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

class SheetRewriter
{
  public:
    SheetRewriter(const QByteArray &xml, const CellMap &changes, const CellRange &used)
        : reader_(xml), writer_(&out_), used_(used)
    {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            pending_[keyRow(it.key())].insert(keyColumn(it.key()), it.value());
        // Must be set before the first token is read. With it off, xmlns declarations arrive as
        // ordinary attributes and copyStart carries them over.
        reader_.setNamespaceProcessing(false);
    }

    QByteArray run(QString &error)
    {
        while (!reader_.atEnd()) {
            reader_.readNext();
            switch (reader_.tokenType()) {
            case QXmlStreamReader::StartDocument:
                // The declaration is written afresh with standalone set to yes, not copied from
                // the input.
                writer_.writeStartDocument(QStringLiteral("1.0"), true);
                break;
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                // The reader hands out decoded text, so the writer has to escape it again; CDATA
                // sections are kept as CDATA.
                if (reader_.isCDATA())
                    writer_.writeCDATA(reader_.text().toString());
                else
                    writer_.writeCharacters(reader_.text().toString());
                break;
            case QXmlStreamReader::Comment:
                writer_.writeComment(reader_.text().toString());
                break;
            case QXmlStreamReader::ProcessingInstruction:
                writer_.writeProcessingInstruction(reader_.processingInstructionTarget().toString(),
                                                   reader_.processingInstructionData().toString());
                break;
            default:
                break;
            }
        }
        // A parse error also ends the loop, so it is told apart from a normal end here, and the
        // partial output is dropped.
        if (reader_.hasError()) {
            error = QStringLiteral("bad XML in the sheet at line %1: %2")
                        .arg(reader_.lineNumber())
                        .arg(reader_.errorString());
            return QByteArray();
        }
        // Changes are merged only inside sheetData, so without that element they would be lost
        // silently.
        if (!sawSheetData_) {
            error = QStringLiteral("the sheet has no cell data");
            return QByteArray();
        }
        writer_.writeEndDocument();
        return out_;
    }

  private:
    void copyStart(const QXmlStreamAttributes &attrs, const QString &skipAttr = QString())
    {
        writer_.writeStartElement(reader_.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : attrs) {
            if (a.qualifiedName() != skipAttr)
                writer_.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        }
    }

    QString name(const char *local) const { return prefix_ + QLatin1String(local); }

    void startElement()
    {
        const QStringRef local = localName(reader_);
        const QXmlStreamAttributes attrs = reader_.attributes();
        if (local == QLatin1String("dimension") && !inSheetData_) {
            writer_.writeStartElement(reader_.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : attrs) {
                // Only ref is replaced, with "A1" standing in for an invalid range. The end tag
                // comes later from endElement.
                if (a.qualifiedName() == QLatin1String("ref"))
                    writer_.writeAttribute(QStringLiteral("ref"),
                                           used_.isValid() ? used_.toString() : QStringLiteral("A1"));
                else
                    writer_.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            return;
        }
        if (local == QLatin1String("sheetData")) {
            const QString qualified = reader_.qualifiedName().toString();
            // Cutting the 9 characters of "sheetData" leaves the prefix with its colon:
            // "x:sheetData" gives "x:". New elements need it to land in the same namespace as the
            // copied ones.
            prefix_ = qualified.left(qualified.size() - 9);
            inSheetData_ = true;
            sawSheetData_ = true;
            copyStart(attrs);
            return;
        }
        if (inSheetData_ && !inRow_ && local == QLatin1String("row")) {
            const QString r = attrs.value(QLatin1String("r")).toString();
            // A row without a number follows the previous one: after row 4 it counts as 5.
            const int number = r.isEmpty() ? lastRow_ + 1 : r.toInt();
            // Must precede copyStart, or the new rows would nest inside this one. With rows 3 and
            // 7 waiting and row 5 arriving, 3 is written and 7 stays.
            flushRowsBefore(number);
            lastRow_ = number;
            lastColumn_ = 0;
            inRow_ = true;
            // Taking the changes out of pending_ keeps a later flush from writing this row a
            // second time. A row without changes gets an empty map.
            rowChanges_ = pending_.take(number);
            // The span hint would be stale once cells are added.
            copyStart(attrs, rowChanges_.isEmpty() ? QString() : QStringLiteral("spans"));
            return;
        }
        // Depth 0 means a direct child of the row, so an element named c deeper down is copied
        // like any other.
        if (inRow_ && local == QLatin1String("c") && depthInRow_ == 0) {
            const QString ref = attrs.value(QLatin1String("r")).toString();
            int row = lastRow_;
            int column = lastColumn_ + 1;
            if (!ref.isEmpty())
                parseCellRef(ref, row, column);
            lastColumn_ = column;
            // Strictly smaller columns only: a change for this very column stays in the map and
            // replaces the cell below.
            flushCellsBefore(column);
            auto change = rowChanges_.find(column);
            if (change != rowChanges_.end()) {
                // The old style index is passed on, so the cell keeps its formatting while its
                // former value and formula go.
                writeCell(lastRow_, column, change.value(), attrs.value(QLatin1String("s")).toString());
                rowChanges_.erase(change);
                // Consumes the old cell up to and including its end tag. endElement therefore
                // never sees it, which is why depthInRow_ is not raised on this path.
                reader_.skipCurrentElement();
                return;
            }
        }
        // Counts the open elements below the row: 1 inside a cell, 2 inside its value. endElement
        // lowers it again, so both must stay paired.
        if (inRow_)
            ++depthInRow_;
        copyStart(attrs);
    }

    void endElement()
    {
        const QStringRef local = localName(reader_);
        if (inRow_ && depthInRow_ == 0 && local == QLatin1String("row")) {
            // Writes the changes to the right of the row's last cell while the row is still open.
            flushCellsBefore(kMaxColumn + 1);
            inRow_ = false;
        } else if (inRow_) {
            --depthInRow_;
        } else if (inSheetData_ && local == QLatin1String("sheetData")) {
            // Writes the rows after the last one in the file. An empty sheetData element also
            // passes here, so a blank sheet receives its rows too.
            flushRowsBefore(kMaxRow + 1);
            inSheetData_ = false;
        }
        writer_.writeEndElement();
    }

    void flushCellsBefore(int column)
    {
        while (!rowChanges_.isEmpty() && rowChanges_.firstKey() < column) {
            // The value is passed by reference into the map, so the entry is erased only after
            // writing.
            writeCell(lastRow_, rowChanges_.firstKey(), rowChanges_.first(), QString());
            rowChanges_.erase(rowChanges_.begin());
        }
    }

    void flushRowsBefore(int row)
    {
        while (!pending_.isEmpty() && pending_.firstKey() < row) {
            const int number = pending_.firstKey();
            const QMap<int, QVariant> cells = pending_.take(number);
            writer_.writeStartElement(name("row"));
            writer_.writeAttribute(QStringLiteral("r"), QString::number(number));
            // The row number is passed explicitly because lastRow_ still names the last row read
            // from the file.
            for (auto it = cells.cbegin(); it != cells.cend(); ++it)
                writeCell(number, it.key(), it.value(), QString());
            writer_.writeEndElement();
        }
    }

    void writeCell(int row, int column, const QVariant &value, const QString &style)
    {
        writer_.writeStartElement(name("c"));
        writer_.writeAttribute(QStringLiteral("r"), cellRef(row, column));
        // Attributes have to be written before any child element, so the style and the type below
        // precede the value.
        if (!style.isEmpty())
            writer_.writeAttribute(QStringLiteral("s"), style);
        switch (value.userType()) {
        // A QVariant without a type gives a cell with no value, though it keeps its style.
        case QMetaType::UnknownType:
            break;
        case QMetaType::Bool:
            writer_.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
            writer_.writeTextElement(name("v"), value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Numbers carry no t attribute, since a cell without one is numeric by default.
            writer_.writeTextElement(name("v"), value.toString());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // 17 significant digits let a double be read back exactly; 0.1 is written as
            // 0.10000000000000001.
            writer_.writeTextElement(name("v"), QString::number(value.toDouble(), 'g', 17));
            break;
        default: {
            // Text is stored in the cell itself, so the shared-string table needs no update. Types
            // not listed above also end here, through toString.
            writer_.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            writer_.writeStartElement(name("is"));
            writer_.writeStartElement(name("t"));
            const QString text = value.toString();
            // Without the attribute, a consumer may drop leading or trailing blanks, as in " a".
            if (text.trimmed() != text)
                writer_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            writer_.writeCharacters(text);
            writer_.writeEndElement();
            writer_.writeEndElement();
            break;
        }
        }
        writer_.writeEndElement();
    }

    QXmlStreamReader reader_;
    // Declared before writer_, which is constructed with its address; members are initialised in
    // declaration order.
    QByteArray out_;
    QXmlStreamWriter writer_;
    CellRange used_;
    // Changes not yet reached, by row and then column; both levels are sorted, so firstKey is the
    // next one due.
    QMap<int, QMap<int, QVariant>> pending_;
    // Changes left for the row now open.
    QMap<int, QVariant> rowChanges_;
    QString prefix_;
    bool inSheetData_ = false;
    bool sawSheetData_ = false;
    bool inRow_ = false;
    int depthInRow_ = 0;
    int lastRow_ = 0;
    int lastColumn_ = 0;
};

} // namespace

QByteArray rewriteSheet(const QByteArray &xml, const CellMap &changes, const CellRange &used, QString &error)
{
    // A rewriter serves one run, because its reader and its waiting changes are used up by it.
    SheetRewriter rewriter(xml, changes, used);
    return rewriter.run(error);
}

} // namespace xlsx
