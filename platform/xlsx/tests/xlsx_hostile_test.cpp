// Packages built by hand (Python's zipfile): inline and rich-text strings
// read, and hostile or broken packages refused with a clear error.
#include <gtest/gtest.h>

#include "installed_tool/installed_tool.h"

#include <QTemporaryDir>

#include "xlsx_document.h"
#include "xlsx_test_support.h"

namespace
{

using xlsx_test::runPython;

// Writes a minimal package <variant>.xlsx into the folder argv[1] for each
// variant named after it ("good", or one that breaks the package). One
// interpreter writes all packages of a table.
const char *kMakePackage = R"PY(
import os, sys, struct, zipfile

def make(path, variant):
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkgrel = "http://schemas.openxmlformats.org/package/2006/relationships"
    parts = {
     "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
     "_rels/.rels": '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (pkgrel, rel),
     "xl/workbook.xml": '<workbook %s xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel),
     "xl/_rels/workbook.xml.rels": '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" Target="/xl/sharedStrings.xml"/></Relationships>' % (pkgrel, rel, rel),
     "xl/sharedStrings.xml": '<sst %s><si><t>plain</t></si><si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>phonetic</t></rPh></si></sst>' % main,
     "xl/worksheets/sheet1.xml": '<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>'
       '<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c t="inlineStr"><x:is><x:t>in</x:t><x:r><x:t>line</x:t></x:r></x:is></x:c></x:row>'
       '<x:row><x:c r="B2"><x:v>7</x:v></x:c><x:c r="C2" t="str"><x:f>1+1</x:f><x:v>two</x:v></x:c></x:row>'
       '</x:sheetData></x:worksheet>',
    }
    sheet = "xl/worksheets/sheet1.xml"
    if variant == "missing-rels": del parts["_rels/.rels"]
    if variant == "missing-workbook": del parts["xl/workbook.xml"]
    if variant == "missing-sheet": del parts[sheet]
    if variant == "missing-shared-strings": del parts["xl/sharedStrings.xml"]
    if variant == "escaping-target":
        parts["_rels/.rels"] = parts["_rels/.rels"].replace("xl/workbook.xml", "../../../etc/passwd")
    if variant == "bad-sheet-xml": parts[sheet] = parts[sheet][:-20]
    if variant == "bad-shared-xml": parts["xl/sharedStrings.xml"] = "<sst><si><t>open</si>"
    if variant == "bad-shared-index": parts[sheet] = parts[sheet].replace("<x:v>1</x:v>", "<x:v>9</x:v>")
    if variant == "bad-cell-ref": parts[sheet] = parts[sheet].replace('r="B2"', 'r="B0"')
    if variant == "rows-backwards": parts[sheet] = parts[sheet].replace('<x:row>', '<x:row r="1">')
    if variant in ("big-entry", "lying-size"): parts[sheet] = parts[sheet].replace("<x:sheetData>", "<x:sheetData>" + " " * (3 << 20))
    if variant == "many-entries":
        for i in range(40): parts["xl/media/pad%d.bin" % i] = "x"
    if variant == "not-a-zip":
        open(path, "wb").write(b"PK\x03\x04 this is not a zip at all")
        return
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items(): z.writestr(name, text)
    if variant in ("huge-declared", "lying-size"):
        data = bytearray(open(path, "rb").read())
        size = 0xFFFFFFF0 if variant == "huge-declared" else 10
        name = sheet.encode()
        for sig, off in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
            pos = 0
            while True:
                pos = data.find(sig, pos)
                if pos < 0: break
                nameoff = pos + (30 if sig == b"PK\x03\x04" else 46)
                if data[nameoff:nameoff + len(name)] == name:
                    struct.pack_into("<I", data, pos + off, size)
                pos += 4
        open(path, "wb").write(bytes(data))

for variant in sys.argv[2:]:
    make(os.path.join(sys.argv[1], variant + ".xlsx"), variant)
)PY";

// Builds packages in a temporary folder with a Python script, one file per variant, named after
// it. Writing the raw XML and patching zip headers by hand gives packages that an ordinary
// workbook writer would not produce.
class XlsxPackageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Importing zipfile is a cheap probe that the interpreter runs and has the module the
        // script needs.
        QUILLET_REQUIRE_INSTALLED(runPython(QStringLiteral("import zipfile\n")).exitCode == 0, "/usr/bin/python3");
        ASSERT_TRUE(dir_.isValid());
    }

    // Returns the path even if the script failed; the failure is already recorded by makeAll().
    QString make(const QString &variant)
    {
        makeAll({variant});
        return pathOf(variant);
    }
    void makeAll(const QStringList &variants)
    {
        // The folder goes first and the variants after it, matching argv[1] and argv[2:] in the
        // script.
        const auto r = runPython(QString::fromUtf8(kMakePackage), QStringList{dir_.path()} + variants);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.output);
    }
    QString pathOf(const QString &variant) const { return dir_.filePath(variant + QStringLiteral(".xlsx")); }

    QTemporaryDir dir_;
};

TEST_F(XlsxPackageTest, ReadsSharedRichAndInlineStringsWithPrefixedNames)
{
    // In this package the second and third cells of row 1 carry no reference and the second row no
    // number. The reader has to place them by counting on from what came before, which gives B1,
    // C1 and row 2.
    const QString path = make(QStringLiteral("good"));
    xlsx::Document doc(path);
    ASSERT_TRUE(doc.isLoaded()) << qPrintable(doc.errorString());
    EXPECT_EQ(doc.read(1, 1), QVariant(QStringLiteral("plain")));
    // The runs "ri" and "ch" are joined, and the phonetic text stored beside them is left out.
    EXPECT_EQ(doc.read(1, 2), QVariant(QStringLiteral("rich")));
    // An inline string may mix plain text with runs: "in" and "line" are joined in document order.
    EXPECT_EQ(doc.read(1, 3), QVariant(QStringLiteral("inline")));
    EXPECT_EQ(doc.read(2, 2), QVariant(qlonglong(7)));
    // A formula cell gives its stored result, not the formula 1+1.
    EXPECT_EQ(doc.read(2, 3), QVariant(QStringLiteral("two")));
    EXPECT_EQ(doc.dimension().toString(), QStringLiteral("A1:C2"));

    // Writing into a sheet whose elements carry a prefix keeps the prefix.
    ASSERT_TRUE(doc.write(3, 1, 1));
    // Row 2 starts at B2, so the new cell has to go in front of the existing ones, whereas the
    // write before it adds a whole row.
    ASSERT_TRUE(doc.write(2, 1, QStringLiteral("a")));
    ASSERT_TRUE(doc.save()) << qPrintable(doc.errorString());
    xlsx::Document again(path);
    ASSERT_TRUE(again.isLoaded()) << qPrintable(again.errorString());
    EXPECT_EQ(again.read(3, 1), QVariant(qlonglong(1)));
    EXPECT_EQ(again.read(2, 1), QVariant(QStringLiteral("a")));
    EXPECT_EQ(again.read(2, 3), QVariant(QStringLiteral("two")));
    // Saving new text must not shift the shared string indexes that older cells refer to.
    EXPECT_EQ(again.read(1, 2), QVariant(QStringLiteral("rich")));
}

TEST_F(XlsxPackageTest, HostilePackagesAreRefusedWithAClearError)
{
    // Low limits keep the test packages small. The padded sheet holds 3 << 20 spaces, about 3 MiB
    // against the 1 MiB allowed per entry, and "many-entries" adds 40 files to the 6 normal parts
    // against a limit of 20.
    xlsx::Limits small;
    small.maxEntryBytes = 1 << 20;
    small.maxEntries = 20;
    struct Case {
        const char *variant;
        const char *error;
    };
    // Each row expects a fragment of the message, so a package refused for the wrong reason fails
    // the test. The three size cases differ: "big-entry" states its true size, "huge-declared" has
    // 0xFFFFFFF0 patched into its headers, and "lying-size" claims 10 bytes but inflates to about
    // 3 MiB. The last passes a check of the declared size and has to be stopped while inflating.
    // In "rows-backwards" the second row is numbered 1 again, and in "bad-shared-index" a cell
    // asks for string 9 when there are 2.
    const Case cases[] = {
        {"not-a-zip", "is not a zip package"},
        {"missing-rels", "has no package relationships"},
        {"missing-workbook", "has no workbook part"},
        {"escaping-target", "has no workbook part"},
        {"missing-sheet", "is not a worksheet part"},
        {"missing-shared-strings", "shared strings part is missing"},
        {"bad-sheet-xml", "bad XML in the sheet"},
        {"bad-shared-xml", "bad XML in the shared strings"},
        {"bad-shared-index", "names shared string 9 of 2"},
        {"bad-cell-ref", "bad cell reference \"B0\""},
        {"rows-backwards", "bad row number"},
        {"big-entry", "declares"},
        {"huge-declared", "declares"},
        {"lying-size", "inflates beyond the limit"},
        {"many-entries", "entries (at most 20)"},
    };
    QStringList variants;
    for (const Case &c : cases)
        variants << QLatin1String(c.variant);
    // All packages are written before the first one is opened, so the loop below only reads.
    makeAll(variants);
    for (const Case &c : cases) {
        const QString path = pathOf(QLatin1String(c.variant));
        xlsx::Document doc(path, small);
        EXPECT_FALSE(doc.isLoaded()) << c.variant;
        EXPECT_TRUE(doc.errorString().contains(QLatin1String(c.error)))
            << c.variant << ": " << qPrintable(doc.errorString());
        // A refused document must act as empty and read-only. A caller that overlooks isLoaded()
        // then gets a failed write and a failed save, and the file on disk is not replaced by a
        // partial one.
        EXPECT_FALSE(doc.dimension().isValid()) << c.variant;
        EXPECT_FALSE(doc.write(1, 1, 1)) << c.variant;
        EXPECT_FALSE(doc.save()) << c.variant;
    }
    // A path with no file takes a different way to failure from a broken package: opening fails
    // before there is anything to parse.
    xlsx::Document missing(dir_.filePath(QStringLiteral("nowhere.xlsx")));
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(missing.errorString().contains(QLatin1String("cannot open")));
    // The dimension of a document that did not load has last row 0, so a loop from row 1 to
    // lastRow() does nothing.
    EXPECT_EQ(missing.dimension().lastRow(), 0);
}

} // namespace
