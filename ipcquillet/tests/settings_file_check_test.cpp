// Settings files users pass around, looked at before QSettings parses them:
// how many NUL characters a text can yield, which files are refused, and
// what the program's readers do with a refused file (setup.ini and
// printer.ini are set aside and written afresh, credentials.ini and a
// parameter file are left alone and change nothing). The deep files here
// would overflow QSettings' parser if it ever read them.
#include "account_settings.h"
#include "app_test_environment.h"
#include "config_files.h"
#include "log_capture.h"
#include "param_template_file.h"
#include "password_protector.h"
#include "printer_config.h"
#include "settings_file_check.h"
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

QStringList setAside(const QString &name)
{
    return QDir(configFolder()).entryList({name + QStringLiteral(".refused-*")}, QDir::Files);
}

class SettingsFileCheck : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QDir(configFolder()).removeRecursively();
        QDir().mkpath(configFolder());
        SetupConfig::resetToDefaults();
        PrinterConfig::resetToDefaults();
        AccountSettings::resetToDefaults();
    }
    void TearDown() override { AccountSettings::resetToDefaults(); }

    apptest::LogCapture log_;
};

TEST(SettingsTextNulCount, EveryWayToWriteANul)
{
    struct Case {
        QByteArray text;
        int nul;
    };
    const Case cases[] = {
        {"", 0},
        {"[Setup]\nLanguage=zh_cn\nPath=C:\\\\x\\\\0\n", 0}, // escaped backslashes
        {QByteArray("a=\0b", 4), 1},                         // the byte itself
        {"a=\\0", 1},
        {"a=\\00", 1},
        {"a=\\000", 1},
        {"a=\\0001", 1}, // a reader taking three digits makes a NUL of it
        {"a=\\1", 0},
        {"a=\\101", 0},
        {"a=\\200000", 1}, // 65536 wraps to 0 in a 16-bit character
        {"a=\\x", 1},
        {"a=\\x0", 1},
        {"a=\\X00", 1},
        {"a=\\x41", 0},
        {"a=\\x10000", 1},
        {"a=\\t\\n\\r\\\"", 0},
        {"a=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\0\\x5)", 12},
        {"a=\\\n\\0\\0", 2}, // a line continued
        {"; comment \\0\nb=1", 1},
        {"a=\\", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(settingsTextNulCount(c.text), c.nul) << c.text.toStdString();
    }
}

TEST_F(SettingsFileCheck, RefusedFiles)
{
    const QString shallow = configFolder() + QStringLiteral("/shallow.ini");
    {
        // What QSettings itself writes for a short nested list is read.
        QSettings settings(shallow, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Setup/List"), QVariantList{QVariantList{QVariantList{1, 2}}});
    }
    struct Case {
        const char *name;
        QByteArray content; // null: no file
        bool refused;
    };
    const QList<Case> cases = {
        {"missing", QByteArray(), false},
        {"plain", "[Setup]\nLanguage=en_us\n", false},
        {"written by QSettings", apptest::readFile(shallow), false},
        {"nested 40 deep", "[Setup]\nX=" + apptest::nestedListValue(40) + "\n", true},
        {"nested 100000 deep", "[Setup]\nX=" + apptest::nestedListValue(100000) + "\n", true},
        {"larger than the cap", "[Setup]\nX=" + QByteArray(int(kMaxSettingsFileBytes), 'a') + "\n", true},
    };
    const QString file = configFolder() + QStringLiteral("/case.ini");
    for (const Case &c : cases) {
        QFile::remove(file);
        if (!c.content.isNull()) {
            ASSERT_TRUE(apptest::writeFile(file, c.content));
        }
        EXPECT_EQ(!settingsFileRefusal(file).isEmpty(), c.refused) << c.name;
    }
    EXPECT_FALSE(settingsFileRefusal(configFolder()).isEmpty()) << "a folder is not a settings file";
}

TEST_F(SettingsFileCheck, ProgramFilesAreSetAsideAndWrittenAfresh)
{
    const QByteArray deep = "[Setup]\nLanguage=en_us\nX=" + apptest::nestedListValue(100000) + "\n";
    ASSERT_TRUE(apptest::writeFile(configFolder() + QStringLiteral("/setup.ini"), deep));
    ASSERT_TRUE(apptest::writeFile(configFolder() + QStringLiteral("/printer.ini"),
                                   "[Printer]\nCopies=5\nX=" + apptest::nestedListValue(100000) + "\n"));

    loadSetupConfig(kSetupConfigFile);
    loadPrinterConfig(kPrinterConfigFile);
    EXPECT_EQ(SetupConfig::language, 0) << "nothing of the refused file is taken";
    EXPECT_EQ(PrinterConfig::copies, 1);
    ASSERT_EQ(setAside(QStringLiteral("setup.ini")).size(), 1);
    EXPECT_EQ(setAside(QStringLiteral("printer.ini")).size(), 1);
    EXPECT_EQ(apptest::readFile(configFolder() + QLatin1Char('/') + setAside(QStringLiteral("setup.ini")).first()),
              deep)
        << "kept as it was";
    EXPECT_TRUE(log_.contains(QStringLiteral("not read"))) << qPrintable(log_.lines().join(QLatin1Char('\n')));

    saveSetupConfig(kSetupConfigFile);
    savePrinterConfig(kPrinterConfigFile);
    EXPECT_TRUE(apptest::readFile(configFolder() + QStringLiteral("/setup.ini")).contains("ConfigVersion="));
    EXPECT_TRUE(apptest::readFile(configFolder() + QStringLiteral("/printer.ini")).contains("Copies=1"));

    // A file made bad while the program ran is not read back by the save.
    ASSERT_TRUE(apptest::writeFile(configFolder() + QStringLiteral("/setup.ini"), deep));
    SetupConfig::language = 1;
    saveSetupConfig(kSetupConfigFile);
    EXPECT_TRUE(apptest::readFile(configFolder() + QStringLiteral("/setup.ini")).contains("Language=en_us"));
}

TEST_F(SettingsFileCheck, FilesOfOthersAreRefusedAndChangeNothing)
{
    const QString credentials = configFolder() + QStringLiteral("/credentials.ini");
    const QByteArray deepCredentials =
        "[Credentials]\nDefaultDeviceUser=installer\nX=" + apptest::nestedListValue(100000) + "\n";
    ASSERT_TRUE(apptest::writeFile(credentials, deepCredentials));
    EXPECT_FALSE(AccountSettings::loadCredentials(credentials, PasswordProtector(QByteArray(32, 'k'))));
    EXPECT_EQ(AccountSettings::defaultDeviceUser(), QStringLiteral("admin"));
    EXPECT_EQ(apptest::readFile(credentials), deepCredentials) << "an installer's file is left where it is";

    const QString parameters = configFolder() + QStringLiteral("/parameters.ini");
    ASSERT_TRUE(apptest::writeFile(parameters,
                                   "[Network]\nmode=1\nip=3232235521\nX=" + apptest::nestedListValue(100000) + "\n"));
    ParamTemplate target;
    target.network.mode = 7;
    EXPECT_FALSE(loadParamTemplate(parameters, target));
    EXPECT_EQ(target.network.mode, 7);
}

} // namespace
