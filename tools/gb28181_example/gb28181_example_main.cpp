// Writes the example GB28181 identity workbook: the five column headers the
// program checks in row 1 and two example identities marked free.
//
// usage: gb28181_example OUTPUT.xlsx
#include <cstdio>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "xlsx_package.h"

namespace
{
void printUsage(FILE *out)
{
    // Both callers share this text: the help option sends it to stdout, a wrong call sends it to
    // stderr.
    std::fprintf(out, "usage: gb28181_example OUTPUT.xlsx\n"
                      "Writes the example GB28181 identity workbook to OUTPUT.xlsx (folders made as needed).\n");
}

// Each text goes through here before it enters the XML: toHtmlEscaped() turns markup characters
// into entities, so "a<b" is written as "a&lt;b" and cannot open a tag. The UTF-8 bytes match the
// encoding that the sheet's XML declaration states.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The text is stored inside the cell as an inline string, so the package needs no shared-strings
// part. It also keeps the 20-digit identities exact, which a numeric cell would round. `ref` is
// inserted unescaped and must be a plain reference such as "A2".
QByteArray cell(const char *ref, const QString &text)
{
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + escaped(text) + "</t></is></c>";
}

// A cell without a `t` attribute is numeric, so the mark is stored as the number 0 and not as the
// text "0".
QByteArray numberCell(const char *ref, int value)
{
    return QByteArray("<c r=\"") + ref + "\"><v>" + QByteArray::number(value) + "</v></c>";
}

// Texts fill the columns from A onwards. There may be at most five, the size of `columns`, and at
// most four when `withMark` is set, because the mark takes column E. Row 2 with four texts and the
// mark gives A2 to D2 and then E2 = 0.
QByteArray row(int number, const QStringList &texts, bool withMark)
{
    QByteArray xml = "<row r=\"" + QByteArray::number(number) + "\">";
    const char columns[] = {'A', 'B', 'C', 'D', 'E'};
    for (int i = 0; i < texts.size(); ++i) {
        // The reference is kept in a named variable so that the pointer from constData() stays
        // valid during the call. With i = 1 and number = 2 it is "B2".
        const QByteArray ref = QByteArray(1, columns[i]) + QByteArray::number(number);
        xml += cell(ref.constData(), texts.at(i));
    }
    // The header row passes false because its fifth text already fills E1; a mark there would
    // write that cell twice.
    if (withMark) {
        const QByteArray ref = "E" + QByteArray::number(number);
        xml += numberCell(ref.constData(), 0);
    }
    return xml + "</row>";
}

QByteArray sheet()
{
    // The position in this list decides the column, and the rows below give their texts in the
    // same order. Moving a header means moving the matching value in each row too.
    const QStringList headers = {QStringLiteral("SIP用户名"), QStringLiteral("SIP用户认证ID"), QStringLiteral("密码"),
                                 QStringLiteral("视频通道编码ID"), QStringLiteral("已使用")};
    QByteArray rows = row(1, headers, false);
    rows += row(2,
                {QStringLiteral("34020000001110000001"), QStringLiteral("34020000001110000001"),
                 QStringLiteral("ChangeMe1"), QStringLiteral("34020000001310000001")},
                true);
    rows += row(3,
                {QStringLiteral("34020000001110000002"), QStringLiteral("34020000001110000002"),
                 QStringLiteral("ChangeMe2"), QStringLiteral("34020000001310000002")},
                true);
    // The dimension A1:E3 is fixed text for three rows of five columns, so it has to change
    // together with the rows built above.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1:E3\"/><sheetData>" +
           rows + "</sheetData></worksheet>";
}
} // namespace

// Exit status: 0 when the workbook was saved or help was asked for, 1 when the folder or the file
// could not be written, 2 for a wrong call.
int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    // A leading dash is refused so that a mistyped option does not become a file name. A file
    // whose name does start with a dash can still be given as "./-name.xlsx".
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "gb28181_example: expected one output path, got %s\n", argc > 1 ? argv[1] : "none");
        printUsage(stderr);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // absolutePath() turns a bare "out.xlsx" into the current folder, and mkpath() also succeeds
    // when the folder already exists, so neither case needs its own branch.
    if (!QDir().mkpath(QFileInfo(output).absolutePath())) {
        std::fprintf(stderr, "gb28181_example: cannot make the folder of %s\n", argv[1]);
        return 1;
    }

    // A spreadsheet program follows these parts as a chain: _rels/.rels leads to xl/workbook.xml,
    // whose sheet names rId1, which xl/_rels/workbook.xml.rels resolves to the sheet. Part names,
    // targets and ids must agree in each place, and the content types must cover the same parts.
    xlsx::Package package;
    package.setEntry(
        QStringLiteral("[Content_Types].xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "</Types>");
    package.setEntry(QStringLiteral("_rels/.rels"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"xl/workbook.xml\"/></Relationships>");
    package.setEntry(QStringLiteral("xl/workbook.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    package.setEntry(QStringLiteral("xl/_rels/workbook.xml.rels"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    package.setEntry(QStringLiteral("xl/worksheets/sheet1.xml"), sheet());
    if (!package.save(output)) {
        std::fprintf(stderr, "gb28181_example: %s\n", qUtf8Printable(package.errorString()));
        return 1;
    }
    return 0;
}
