// setup.ini and printer.ini: reading with missing files, groups and keys,
// limits and the first-version migration, writing back without losing keys
// the program does not know, and the move of files of older versions.
#include "app_test_environment.h"
#include "config_files.h"
#include "printer_config.h"
#include "setup_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace
{

QString configFolder()
{
    return apptest::appFolder() + QStringLiteral("/config");
}

// Must be the file that kSetupConfigFile resolves to: the tests write and read here directly but
// load and save through that constant.
QString setupFile()
{
    return configFolder() + QStringLiteral("/setup.ini");
}

// The settings are static members shared by the whole process, so each test begins by setting them
// back and by removing the files of the one before.
class SettingsFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder is removed and not made again, so a test begins without a config folder as
        // well as without files.
        QDir(configFolder()).removeRecursively();
        SetupConfig::resetToDefaults();
        PrinterConfig::resetToDefaults();
    }
};

// The tables fill this by position and the members are all int, so a changed order would still
// compile and silently compare the wrong values. Keep it in step with currentSetup() and the
// column line above the table.
struct SetupMembers {
    int language, stream, startStream, autoSearch, enableBCSearch, reconnectInterval, autoCheckUpgrade,
        videoLostTimeout, configVersion, enableFactoryTest;
};

SetupMembers currentSetup()
{
    return SetupMembers{SetupConfig::language,         SetupConfig::stream,           SetupConfig::startStream,
                        SetupConfig::autoSearch,       SetupConfig::enableBCSearch,   SetupConfig::reconnectInterval,
                        SetupConfig::autoCheckUpgrade, SetupConfig::videoLostTimeout, SetupConfig::configVersion,
                        SetupConfig::enableFactoryTest};
}

// Compares member by member instead of as a whole, and with EXPECT, so a failing case reports each
// wrong member by name.
void expectSetup(const SetupMembers &want)
{
    const SetupMembers got = currentSetup();
    EXPECT_EQ(got.language, want.language);
    EXPECT_EQ(got.stream, want.stream);
    EXPECT_EQ(got.startStream, want.startStream);
    EXPECT_EQ(got.autoSearch, want.autoSearch);
    EXPECT_EQ(got.enableBCSearch, want.enableBCSearch);
    EXPECT_EQ(got.reconnectInterval, want.reconnectInterval);
    EXPECT_EQ(got.autoCheckUpgrade, want.autoCheckUpgrade);
    EXPECT_EQ(got.videoLostTimeout, want.videoLostTimeout);
    EXPECT_EQ(got.configVersion, want.configVersion);
    EXPECT_EQ(got.enableFactoryTest, want.enableFactoryTest);
}

// A group that holds a key is read with fallbacks that differ from the members' own defaults: a
// missing AutoSearch gives 1, not 0, and a missing AutoCheckUpgrade gives 0, not 1. A missing or
// zero ConfigVersion becomes 1 and forces AutoCheckUpgrade to 0, even where the file says 1.
TEST_F(SettingsFiles, SetupReadTable)
{
    // Text where a number belongs reads as 0, and limits apply after that: VideoLostTimeout=abc
    // goes to 0 and then up to 100, while ReconnectInterval=x stays 0 because no limit raises it.
    // Language is matched exactly, so EN_US is not English.
    struct Case {
        const char *name;
        const char *content; // nullptr: no file
        SetupMembers want;
    };
    //                                              lang strm start auto bc recon check lost  ver factory
    const Case cases[] = {
        {"no file", nullptr, {0, 0, 0, 0, 0, 30, 1, 1500, 0, 0}},
        {"no Setup group", "[Other]\nStream=2\n", {0, 0, 0, 0, 0, 30, 1, 1500, 0, 0}},
        {"empty group is no group", "[Setup]\n", {0, 0, 0, 0, 0, 30, 1, 1500, 0, 0}},
        {"group without known keys", "[Setup]\nOther=1\n", {0, 0, 0, 1, 0, 30, 0, 1500, 1, 0}},
        {"English", "[Setup]\nLanguage=en_us\n", {1, 0, 0, 1, 0, 30, 0, 1500, 1, 0}},
        {"English in other case", "[Setup]\nLanguage=EN_US\n", {0, 0, 0, 1, 0, 30, 0, 1500, 1, 0}},
        {"timeout below range", "[Setup]\nVideoLostTimeout=50\n", {0, 0, 0, 1, 0, 30, 0, 100, 1, 0}},
        {"timeout above range", "[Setup]\nVideoLostTimeout=20000\n", {0, 0, 0, 1, 0, 30, 0, 10000, 1, 0}},
        {"timeout as text", "[Setup]\nVideoLostTimeout=abc\n", {0, 0, 0, 1, 0, 30, 0, 100, 1, 0}},
        {"number as text", "[Setup]\nAutoSearch=yes\nReconnectInterval=x\n", {0, 0, 0, 0, 0, 0, 0, 1500, 1, 0}},
        {"old file checks no update", "[Setup]\nAutoCheckUpgrade=1\n", {0, 0, 0, 1, 0, 30, 0, 1500, 1, 0}},
        {"current file keeps update check",
         "[Setup]\nAutoCheckUpgrade=1\nConfigVersion=1\n",
         {0, 0, 0, 1, 0, 30, 1, 1500, 1, 0}},
        {"stream copied", "[Setup]\nStream=2\nConfigVersion=1\n", {0, 2, 2, 1, 0, 30, 0, 1500, 1, 0}},
        {"all worker switches",
         "[Setup]\nAutoSearch=0\nEnableBCSearch=1\nReconnectInterval=12\nEnableFactoryTest=1\nConfigVersion=3\n",
         {0, 0, 0, 0, 1, 12, 0, 1500, 3, 1}},
    };
    // A file of its own per case: QSettings keeps files it read in a cache
    // that a rewrite of the same size within the same second can slip past.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The members are static and would carry over from the case before, so each row calls
        // SetUp itself to begin from the defaults.
        SetUp();
        const QString name = QStringLiteral("./config/setup-%1.ini").arg(index++);
        // A null content writes nothing, so the load meets a name that does not exist.
        if (c.content) {
            ASSERT_TRUE(apptest::writeFile(absoluteConfigPath(name), c.content));
        }
        // Set to a value that reading the group would change, so the check at the end of the loop
        // can tell whether the group was read.
        SetupConfig::hardwareAcceleration = 1;
        loadSetupConfig(name);
        expectSetup(c.want);
        // Set to 0 only when the group is read.
        EXPECT_EQ(SetupConfig::hardwareAcceleration, c.want.configVersion > 0 ? 0 : 1);
    }
}

TEST_F(SettingsFiles, BurnStallLimitIsBroughtIntoRange)
{
    struct Case {
        const char *content;
        int want;
    };
    // The range is 30 to 86400. A bare [Setup] line counts as no group, so the default 300 stays.
    // A negative number and a text, which reads as 0, end at the lower limit and not at the
    // default.
    const Case cases[] = {
        {"[Setup]\n", 300},
        {"[Setup]\nBurnStallLimit=900\n", 900},
        {"[Setup]\nBurnStallLimit=5\n", 30},
        {"[Setup]\nBurnStallLimit=999999999\n", 86400},
        {"[Setup]\nBurnStallLimit=-1\n", 30},
        {"[Setup]\nBurnStallLimit=soon\n", 30},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        // Needed here because the row without keys changes nothing: it would otherwise show
        // whatever limit was loaded before it.
        SetUp();
        const QString name = QStringLiteral("./config/burn-%1.ini").arg(index++);
        ASSERT_TRUE(apptest::writeFile(absoluteConfigPath(name), c.content));
        loadSetupConfig(name);
        EXPECT_EQ(SetupConfig::burnStallLimit, c.want);
    }
}

TEST_F(SettingsFiles, MissingGroupKeepsMembersButCopiesStream)
{
    ASSERT_TRUE(apptest::writeFile(setupFile(), "[Printer]\nCopies=3\n"));
    // Values unlike the defaults, so a load that reset the members instead of leaving them alone
    // would be noticed.
    SetupConfig::stream = 2;
    SetupConfig::reconnectInterval = 7;
    SetupConfig::upgradeFilePath = QStringLiteral("/x.bin");
    loadSetupConfig(kSetupConfigFile);
    // The copy from stream to startStream happens even though the file has no Setup group; the
    // other members keep what they held.
    EXPECT_EQ(SetupConfig::startStream, 2);
    EXPECT_EQ(SetupConfig::reconnectInterval, 7);
    EXPECT_EQ(SetupConfig::upgradeFilePath, QStringLiteral("/x.bin"));
}

TEST_F(SettingsFiles, FirstStartWritesVersionZeroThenMigrates)
{
    loadSetupConfig(kSetupConfigFile);
    // The load found no file, so the members still hold version 0, and that is what gets written.
    // The migration therefore waits for the next load.
    saveSetupConfig(kSetupConfigFile);
    QSettings written(setupFile(), QSettings::IniFormat);
    written.beginGroup(QStringLiteral("Setup"));
    // Compared as text on purpose: toInt() would also give 0 for a missing key, while the text "0"
    // proves that the key was written.
    EXPECT_EQ(written.value(QStringLiteral("ConfigVersion")).toString(), QStringLiteral("0"));
    EXPECT_EQ(written.value(QStringLiteral("AutoCheckUpgrade")).toString(), QStringLiteral("1"));
    EXPECT_EQ(written.value(QStringLiteral("Language")).toString(), QStringLiteral("zh_cn"));
    EXPECT_EQ(written.value(QStringLiteral("ReconnectInterval")).toString(), QStringLiteral("30"));
    // These keys are read if someone puts them into the file, but a save does not add them.
    for (const char *never : {"EnableFactoryTest", "VideoLostTimeout", "VideoQualityHigh", "BurnStallLimit"}) {
        EXPECT_FALSE(written.contains(QLatin1String(never))) << never;
    }
    written.endGroup();

    SetupConfig::resetToDefaults();
    // The file now has version 0, so this load migrates it: the version becomes 1, and the
    // AutoCheckUpgrade=1 written a moment ago is turned off.
    loadSetupConfig(kSetupConfigFile);
    EXPECT_EQ(SetupConfig::configVersion, 1);
    EXPECT_EQ(SetupConfig::autoCheckUpgrade, 0);
    saveSetupConfig(kSetupConfigFile);
    QSettings again(setupFile(), QSettings::IniFormat);
    EXPECT_EQ(again.value(QStringLiteral("Setup/ConfigVersion")).toInt(), 1);
}

TEST_F(SettingsFiles, SaveKeepsUnknownKeysAndHandEditedSwitches)
{
    ASSERT_TRUE(apptest::writeFile(setupFile(), "[Setup]\nConfigVersion=1\nFooKey=kept\nEnableFactoryTest=1\n"
                                                "[Other]\nName=value\n"));
    loadSetupConfig(kSetupConfigFile);
    EXPECT_EQ(SetupConfig::enableFactoryTest, 1);
    // Added by hand while the program runs; the in-memory change is not written.
    {
        // The inner scope matters: QSettings writes its changes out when it is destroyed, so the
        // edit is in the file before the save below.
        QSettings edit(setupFile(), QSettings::IniFormat);
        edit.setValue(QStringLiteral("Setup/ShowEraseCustom"), 1);
    }
    // Both switches are set against the file, which has ShowEraseCustom=1 and no ShowFullModel.
    // Were the save to write the members, the two checks after it would come out the other way
    // round.
    SetupConfig::showEraseCustom = 0;
    SetupConfig::showFullModel = 1;
    SetupConfig::language = 1;
    SetupConfig::stream = 3;
    saveSetupConfig(kSetupConfigFile);

    // For these switches the save goes from file to member: ShowEraseCustom returns to 1, and
    // ShowFullModel, missing in the file, becomes 0.
    EXPECT_EQ(SetupConfig::showEraseCustom, 1);
    EXPECT_EQ(SetupConfig::showFullModel, 0);
    QSettings written(setupFile(), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Setup/FooKey")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(written.value(QStringLiteral("Other/Name")).toString(), QStringLiteral("value"));
    EXPECT_EQ(written.value(QStringLiteral("Setup/ShowEraseCustom")).toInt(), 1);
    EXPECT_EQ(written.value(QStringLiteral("Setup/ShowFullModel")).toInt(), 0);
    // The member is a number but the file holds a name, so language 1 is stored as en_us.
    EXPECT_EQ(written.value(QStringLiteral("Setup/Language")).toString(), QStringLiteral("en_us"));
    EXPECT_EQ(written.value(QStringLiteral("Setup/Stream")).toInt(), 3);
    EXPECT_EQ(written.value(QStringLiteral("Setup/EnableFactoryTest")).toInt(), 1);
}

TEST_F(SettingsFiles, AbsoluteConfigPathTable)
{
    struct Case {
        QString in;
        QString want;
    };
    const QString app = apptest::appFolder();
    // Only a path with "./" and a folder after it is moved under the application folder. "./y.ini"
    // has no folder part and stays as it is, as do absolute paths and relative ones without the
    // leading dot.
    const Case cases[] = {
        {QStringLiteral("./config/setup.ini"), app + QStringLiteral("/config/setup.ini")},
        {QStringLiteral("./a/b/c.ini"), app + QStringLiteral("/a/b/c.ini")},
        {QStringLiteral("/etc/x/y.ini"), QStringLiteral("/etc/x/y.ini")},
        {QStringLiteral("rel/y.ini"), QStringLiteral("rel/y.ini")},
        {QStringLiteral("./y.ini"), QStringLiteral("./y.ini")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(absoluteConfigPath(c.in), c.want) << qPrintable(c.in);
    }
    // cleanPath runs before the comparison, so this fixes where the path leads, not whether the
    // doubled slash is still in the raw result.
    EXPECT_EQ(QDir::cleanPath(absoluteConfigPath(QStringLiteral("./config//quillet.db"))),
              app + QStringLiteral("/config/quillet.db"));
}

TEST_F(SettingsFiles, LegacyMoveTable)
{
    // The legacy files lie in the working folder; it is a folder of its own here.
    const QString work = apptest::appFolder() + QStringLiteral("/../work");
    QDir().mkpath(work);
    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));

    struct Case {
        const char *name;
        bool legacy;
        bool target;
        bool targetFolderBlocked;
        bool wantLegacyLeft;
        QByteArray wantTarget;
    };
    // An empty wanted target stands for no readable file there. An existing target wins over the
    // legacy file, which is then deleted without being copied. When the copy fails the legacy file
    // must stay, since it is the sole copy of the settings.
    const Case cases[] = {
        {"nothing to move", false, false, false, false, QByteArray()},
        {"moved", true, false, false, false, "legacy"},
        {"existing target kept, legacy deleted", true, true, false, false, "target"},
        {"copy fails, legacy stays", true, false, true, true, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // SetUp clears just the config folder, so a legacy file left by an earlier case has to be
        // removed here.
        QFile::remove(QStringLiteral("./setup.ini"));
        if (c.legacy) {
            ASSERT_TRUE(apptest::writeFile(QStringLiteral("./setup.ini"), "legacy"));
        }
        if (c.target) {
            ASSERT_TRUE(apptest::writeFile(setupFile(), "target"));
        }
        if (c.targetFolderBlocked) {
            // A file where the config folder should be: no folder, no copy.
            ASSERT_TRUE(apptest::writeFile(configFolder(), "blocking"));
        }
        moveConfigFile(QStringLiteral("./setup.ini"), kSetupConfigFile);
        EXPECT_EQ(QFile::exists(QStringLiteral("./setup.ini")), c.wantLegacyLeft);
        EXPECT_EQ(apptest::readFile(setupFile()), c.wantTarget);
        // Removes the blocking file of the last case, which QDir::removeRecursively() in SetUp
        // would leave because it is no folder. In the other cases the path is a folder or absent,
        // and QFile::remove() merely fails.
        QFile::remove(configFolder());
    }
    QFile::remove(QStringLiteral("./setup.ini"));
    QDir::setCurrent(previous);
}

TEST_F(SettingsFiles, PrinterBeforeAnyReadAndMissingGroup)
{
    // The state before any read differs from the fallbacks used when the group is read: the label
    // width is 0 here but 30 after reading a group without that key.
    EXPECT_EQ(PrinterConfig::copies, 1);
    EXPECT_EQ(PrinterConfig::labelWidth, 0);
    EXPECT_FALSE(PrinterConfig::qrcodeChecked);

    const QString file = configFolder() + QStringLiteral("/printer.ini");
    ASSERT_TRUE(apptest::writeFile(file, "[Setup]\nLabelWidth=99\n"));
    // Neither the default nor the 99 in the file, so taking LabelWidth from the wrong group and
    // resetting the member would both be caught.
    PrinterConfig::labelWidth = 42;
    loadPrinterConfig(kPrinterConfigFile);
    EXPECT_EQ(PrinterConfig::labelWidth, 42);
    loadPrinterConfig(QStringLiteral("./config/missing.ini"));
    EXPECT_EQ(PrinterConfig::labelWidth, 42);
}

TEST_F(SettingsFiles, PrinterDefaultsAndOddValues)
{
    const QString file = configFolder() + QStringLiteral("/printer.ini");
    // Mixes values of the wrong type with good ones. SNPos=5 is not a point and gives (0, 0),
    // Copies=abc gives 0, and @Point(3 4) is the form in which QSettings itself stores a QPoint.
    ASSERT_TRUE(apptest::writeFile(file, "[Printer]\nSNPos=5\nCopies=abc\nDateChecked=0\nMacPos=@Point(3 4)\n"));
    loadPrinterConfig(kPrinterConfigFile);
    // The group exists but lacks these keys, so the reading fallbacks apply: a label of 30 by 15
    // with the QR code and serial number switched on.
    EXPECT_EQ(PrinterConfig::labelWidth, 30);
    EXPECT_EQ(PrinterConfig::labelHeight, 15);
    EXPECT_EQ(PrinterConfig::fontSize, 2.0);
    EXPECT_TRUE(PrinterConfig::qrcodeChecked);
    EXPECT_EQ(PrinterConfig::qrcodeWidthHeight, 8.0);
    EXPECT_TRUE(PrinterConfig::snChecked);
    EXPECT_EQ(PrinterConfig::snPos, QPoint(0, 0));
    EXPECT_FALSE(PrinterConfig::dateChecked);
    EXPECT_EQ(PrinterConfig::macPos, QPoint(3, 4));
    EXPECT_FALSE(PrinterConfig::productModelChecked);
    // A bad number becomes 0 and is not lifted to the default of 1, so code that uses copies can
    // meet 0.
    EXPECT_EQ(PrinterConfig::copies, 0);
}

TEST_F(SettingsFiles, PrinterRoundTrip)
{
    // The values differ from the reading fallbacks, so a key that was not saved would be noticed.
    // The fractions, such as 40.5 and 20.25, are exact in binary, so comparing doubles with ==
    // holds if the text form loses nothing.
    PrinterConfig::labelWidth = 40.5;
    PrinterConfig::labelHeight = 20.25;
    PrinterConfig::fontSize = 2.5;
    PrinterConfig::qrcodeChecked = false;
    PrinterConfig::qrcodePos = QPoint(10, 20);
    PrinterConfig::qrcodeWidthHeight = 9.5;
    PrinterConfig::snChecked = false;
    PrinterConfig::snPos = QPoint(1, 2);
    PrinterConfig::dateChecked = false;
    PrinterConfig::datePos = QPoint(3, 4);
    PrinterConfig::macChecked = false;
    PrinterConfig::macPos = QPoint(5, 6);
    PrinterConfig::productModelChecked = true;
    PrinterConfig::productModelPos = QPoint(7, 8);
    // The texts carry characters with a meaning in INI files: an equals sign, a semicolon, and
    // further down a comma and quotes. Unquoted, a semicolon would start a comment and a comma
    // would turn the value into a list.
    PrinterConfig::productModelContext = QString::fromUtf8("型号 A=1;b");
    PrinterConfig::showInEnglish = true;
    PrinterConfig::doubleRow = true;
    PrinterConfig::copies = 4;
    PrinterConfig::customizeQRcodeChecked = true;
    PrinterConfig::customizeQRcodePos = QPoint(9, 10);
    PrinterConfig::customizeQRcodeContext = QStringLiteral("https://example.invalid/?a=1&b=2");
    PrinterConfig::customizeChecked1 = true;
    PrinterConfig::customizePos1 = QPoint(11, 12);
    PrinterConfig::customizeContext1 = QStringLiteral("first, with comma");
    PrinterConfig::customizeChecked2 = true;
    PrinterConfig::customizePos2 = QPoint(-13, 14);
    PrinterConfig::customizeContext2 = QStringLiteral("second \"quoted\"");
    const QString file = QStringLiteral("./config/mine.ini");
    savePrinterConfig(file);

    const QByteArray text = apptest::readFile(configFolder() + QStringLiteral("/mine.ini"));
    // The switches must be stored as 0 and 1. QSettings writes a bool as true or false, so the
    // conversion has to happen before the value is handed over.
    EXPECT_TRUE(text.contains("QRcodeChecked=0")) << text.constData();
    EXPECT_TRUE(text.contains("DoubleRow=1")) << text.constData();

    const double width = PrinterConfig::labelWidth;
    const QPoint pos2 = PrinterConfig::customizePos2;
    const QString model = PrinterConfig::productModelContext;
    const QString context2 = PrinterConfig::customizeContext2;
    // The copies above are taken before this reset. After it the members no longer hold the saved
    // values, so the checks below can pass only through the file.
    PrinterConfig::resetToDefaults();
    loadPrinterConfig(file);
    EXPECT_EQ(PrinterConfig::labelWidth, width);
    EXPECT_EQ(PrinterConfig::labelHeight, 20.25);
    EXPECT_EQ(PrinterConfig::fontSize, 2.5);
    EXPECT_FALSE(PrinterConfig::qrcodeChecked);
    EXPECT_EQ(PrinterConfig::qrcodePos, QPoint(10, 20));
    EXPECT_EQ(PrinterConfig::qrcodeWidthHeight, 9.5);
    EXPECT_EQ(PrinterConfig::datePos, QPoint(3, 4));
    EXPECT_TRUE(PrinterConfig::productModelChecked);
    EXPECT_EQ(PrinterConfig::productModelContext, model);
    EXPECT_TRUE(PrinterConfig::showInEnglish);
    EXPECT_EQ(PrinterConfig::copies, 4);
    EXPECT_EQ(PrinterConfig::customizeQRcodeContext, QStringLiteral("https://example.invalid/?a=1&b=2"));
    EXPECT_EQ(PrinterConfig::customizeContext1, QStringLiteral("first, with comma"));
    EXPECT_EQ(PrinterConfig::customizePos2, pos2);
    EXPECT_EQ(PrinterConfig::customizeContext2, context2);
    EXPECT_TRUE(PrinterConfig::customizeChecked2);
}

} // namespace
