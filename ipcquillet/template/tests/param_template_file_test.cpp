/*
 * Checks the INI file behind export and import of a parameter template, using real files in a
 * temporary folder. One helper builds a template with distinctive values and another compares the
 * members that the file stores; most tests save or hand-write a file, load it and compare.
 * Hand-written files cover partial, damaged and foreign content, odd numbers, missing keys and
 * overlong texts. Saved files are also inspected from outside, through QSettings and stat, so that
 * a mistake made alike in writing and reading would still show. The last test goes through the
 * program-wide template and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "account_settings.h"
#include "fixed_text_field.h"
#include "param_template_file.h"

namespace
{
// A template whose every field differs from a fresh record and from its
// neighbours, so a key read into the wrong field shows.
ParamTemplate distinctTemplate()
{
    ParamTemplate t;
    // These lists assign by position: mode, dhcp, ip, netmask, gateway, dns, lock flag. Reordering
    // the members of the record would shift the values without a compile error wherever the types
    // still fit.
    t.network = {0, 3, 0xC0A80064u, 0xFFFFFF00u, 0xC0A80001u, 0xFFFFFFFFu, 1};
    t.qwt = {1, 5, 1};
    t.audio = {1, 70, 80, 1};
    t.video = {2, 3, 1, 1};
    t.osd.enable = 1;
    t.osd.timeEnable = 1;
    t.osd.timePosition = 2;
    t.osd.dateFormat = 3;
    t.osd.timeFormat = 1;
    t.osd.showWeek = 1;
    t.osd.textEnable = 1;
    t.osd.textPosition = 4;
    // Quotes, a comma, '=', ';' and '#' can all carry meaning in an INI value, and the first two
    // characters need UTF-8. The text takes 29 bytes, well within the 63 that the field can hold,
    // so any difference after loading comes from the file format and not from cutting.
    writeFixedTextField(t.osd.text, QString::fromUtf8("门口 Camera, \"east\" = 1; #2"));
    t.osd.lockDefault = 1;
    t.image = {1, 1, 1, 1};
    t.lamp = {3, 2, 1};
    t.system.language = 2;
    t.system.timeZone = 27;
    writeFixedTextField(t.system.deviceModel, QStringLiteral("IPC-X1"));
    t.system.lockDefault = 1;
    t.maintenance = {1, 7, 3, 45, 1};
    writeFixedTextField(t.account.name, QStringLiteral("installer"));
    writeFixedTextField(t.account.password, QStringLiteral("p@ss=word;%"));
    // The file does not store this flag, nor the GB28181 one below. The 7 serves as a marker: it
    // must not turn up in a template loaded from an export of this record, and it must stay put
    // when such a record is the target of a load.
    t.account.lockDefault = 7;
    KGB28181Para &gb = t.gb28181;
    gb.enable = 1;
    gb.sipLocalPort = 5061;
    gb.sipServerId = QStringLiteral("11010000002000000001");
    gb.sipServerDomain = QStringLiteral("1101000000");
    gb.sipServerAddr = QStringLiteral("198.18.0.9");
    gb.sipServerPort = 15060;
    gb.sipUserName = QStringLiteral("11010000001110000009");
    gb.sipUserId = QStringLiteral("11010000001110000008");
    // QSettings reads an unquoted comma as a list separator, so this password survives only if the
    // comma is quoted when written.
    gb.sipUserPwd = QStringLiteral("gb pass, 1");
    gb.transStream = 1;
    gb.transProtocol = 1;
    gb.registerExpires = 7200;
    gb.registerInterval = 90;
    gb.heartbeatInterval = 30;
    gb.heartbeatTimeout = 5;
    gb.videoChn1Id = QStringLiteral("11010000001310000007");
    gb.lockDefault = 7;
    t.batchGB28181 = true;
    t.gb28181Excel = QString::fromUtf8("/home/installer/国标.xlsx");
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        // Items 0, 3, 6 and so on are unchecked and the others checked, so both states occur and a
        // swap between neighbours of different state shows.
        t.checkedItems.insert(item, item % 3 != 0);
    }
    return t;
}

// Compares what the file stores. The lock flags of account and gb28181 are left out because they
// are not saved; tests that care about them check them separately. A new member of the file has to
// be added here and in distinctTemplate(), or the round trip will not cover it.
void expectSameFileMembers(const ParamTemplate &a, const ParamTemplate &b)
{
    EXPECT_EQ(a.network.mode, b.network.mode);
    EXPECT_EQ(a.network.dhcp, b.network.dhcp);
    EXPECT_EQ(a.network.ip, b.network.ip);
    EXPECT_EQ(a.network.netmask, b.network.netmask);
    EXPECT_EQ(a.network.gateway, b.network.gateway);
    EXPECT_EQ(a.network.dns, b.network.dns);
    EXPECT_EQ(a.network.lockDefault, b.network.lockDefault);
    EXPECT_EQ(a.qwt.enable, b.qwt.enable);
    EXPECT_EQ(a.qwt.ipAdaptive, b.qwt.ipAdaptive);
    EXPECT_EQ(a.qwt.lockDefault, b.qwt.lockDefault);
    EXPECT_EQ(a.audio.enable, b.audio.enable);
    EXPECT_EQ(a.audio.inputVolume, b.audio.inputVolume);
    EXPECT_EQ(a.audio.outputVolume, b.audio.outputVolume);
    EXPECT_EQ(a.audio.lockDefault, b.audio.lockDefault);
    EXPECT_EQ(a.video.mainResolution, b.video.mainResolution);
    EXPECT_EQ(a.video.subResolution, b.video.subResolution);
    EXPECT_EQ(a.video.encoder, b.video.encoder);
    EXPECT_EQ(a.video.lockDefault, b.video.lockDefault);
    EXPECT_EQ(a.osd.enable, b.osd.enable);
    EXPECT_EQ(a.osd.timeEnable, b.osd.timeEnable);
    EXPECT_EQ(a.osd.timePosition, b.osd.timePosition);
    EXPECT_EQ(a.osd.dateFormat, b.osd.dateFormat);
    EXPECT_EQ(a.osd.timeFormat, b.osd.timeFormat);
    EXPECT_EQ(a.osd.showWeek, b.osd.showWeek);
    EXPECT_EQ(a.osd.textEnable, b.osd.textEnable);
    EXPECT_EQ(a.osd.textPosition, b.osd.textPosition);
    // Compared as text: comparing the char arrays directly would compare their addresses, and
    // bytes behind the terminator do not matter here.
    EXPECT_EQ(readFixedTextField(a.osd.text), readFixedTextField(b.osd.text));
    EXPECT_EQ(a.osd.lockDefault, b.osd.lockDefault);
    EXPECT_EQ(a.image.flip, b.image.flip);
    EXPECT_EQ(a.image.mirror, b.image.mirror);
    EXPECT_EQ(a.image.ntsc, b.image.ntsc);
    EXPECT_EQ(a.image.lockDefault, b.image.lockDefault);
    EXPECT_EQ(a.lamp.lampType, b.lamp.lampType);
    EXPECT_EQ(a.lamp.dayNightSwitch, b.lamp.dayNightSwitch);
    EXPECT_EQ(a.lamp.lockDefault, b.lamp.lockDefault);
    EXPECT_EQ(a.system.language, b.system.language);
    EXPECT_EQ(a.system.timeZone, b.system.timeZone);
    EXPECT_EQ(readFixedTextField(a.system.deviceModel), readFixedTextField(b.system.deviceModel));
    EXPECT_EQ(a.system.lockDefault, b.system.lockDefault);
    EXPECT_EQ(a.maintenance.autoReboot, b.maintenance.autoReboot);
    EXPECT_EQ(a.maintenance.autoRebootDay, b.maintenance.autoRebootDay);
    EXPECT_EQ(a.maintenance.autoRebootHour, b.maintenance.autoRebootHour);
    EXPECT_EQ(a.maintenance.autoRebootMin, b.maintenance.autoRebootMin);
    EXPECT_EQ(a.maintenance.lockDefault, b.maintenance.lockDefault);
    EXPECT_EQ(readFixedTextField(a.account.name), readFixedTextField(b.account.name));
    EXPECT_EQ(readFixedTextField(a.account.password), readFixedTextField(b.account.password));
    const KGB28181Para &x = a.gb28181;
    const KGB28181Para &y = b.gb28181;
    EXPECT_EQ(x.enable, y.enable);
    EXPECT_EQ(x.sipLocalPort, y.sipLocalPort);
    EXPECT_EQ(x.sipServerId, y.sipServerId);
    EXPECT_EQ(x.sipServerDomain, y.sipServerDomain);
    EXPECT_EQ(x.sipServerAddr, y.sipServerAddr);
    EXPECT_EQ(x.sipServerPort, y.sipServerPort);
    EXPECT_EQ(x.sipUserName, y.sipUserName);
    EXPECT_EQ(x.sipUserId, y.sipUserId);
    EXPECT_EQ(x.sipUserPwd, y.sipUserPwd);
    EXPECT_EQ(x.transStream, y.transStream);
    EXPECT_EQ(x.transProtocol, y.transProtocol);
    EXPECT_EQ(x.registerExpires, y.registerExpires);
    EXPECT_EQ(x.registerInterval, y.registerInterval);
    EXPECT_EQ(x.heartbeatInterval, y.heartbeatInterval);
    EXPECT_EQ(x.heartbeatTimeout, y.heartbeatTimeout);
    EXPECT_EQ(x.videoChn1Id, y.videoChn1Id);
    EXPECT_EQ(a.batchGB28181, b.batchGB28181);
    EXPECT_EQ(a.gb28181Excel, b.gb28181Excel);
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        // With false as the fallback, a missing entry equals an unchecked one. That suits export,
        // which writes missing entries as 0, so a loaded hash may hold more entries than the saved
        // one.
        EXPECT_EQ(a.checkedItems.value(item, false), b.checkedItems.value(item, false)) << item;
    }
}

// gtest builds a new fixture for each test, so each gets its own folder, and QTemporaryDir removes
// it with its files at the end.
class ParamTemplateFile : public ::testing::Test
{
  protected:
    QString path(const char *name) const { return dir_.filePath(QLatin1String(name)); }

    QString writeFile(const char *name, const QByteArray &content) const
    {
        QFile file(path(name));
        // EXPECT and not ASSERT, because gtest's fatal checks need a function returning void. The
        // QFile destructor flushes and closes the file on return, so the caller can load it at
        // once.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QTemporaryDir dir_;
};

TEST_F(ParamTemplateFile, ExportThenImportRestoresEveryMemberOfTheFile)
{
    const ParamTemplate saved = distinctTemplate();
    ASSERT_TRUE(saveParamTemplate(path("all.ini"), saved));

    ParamTemplate loaded;
    // Values other than the 7 in the saved template: if the import did set these flags, whether to
    // 7 or to 0, the checks at the end would notice.
    loaded.account.lockDefault = 3;
    loaded.gb28181.lockDefault = 4;
    loadParamTemplate(path("all.ini"), loaded);

    expectSameFileMembers(loaded, saved);
    // The two lock flags are not in the file and keep their values.
    EXPECT_EQ(loaded.account.lockDefault, 3);
    EXPECT_EQ(loaded.gb28181.lockDefault, 4);
}

TEST_F(ParamTemplateFile, ExportWritesAddressesAsUnsignedNumbersAndChecksAsZeroOrOne)
{
    ParamTemplate t = distinctTemplate();
    t.checkedItems.clear();
    t.checkedItems.insert(OTHER_CMD_SET_GB28181, true);
    ASSERT_TRUE(saveParamTemplate(path("raw.ini"), t));

    // Reads the stored text directly instead of through loadParamTemplate. The address 0xC0A80064
    // must appear as 3232235620; written as a signed 32-bit number it would be -1062731676.
    QSettings raw(path("raw.ini"), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Network/ip").toString(), QStringLiteral("3232235620"));
    EXPECT_EQ(raw.value("Network/netmask").toString(), QStringLiteral("4294967040"));
    EXPECT_EQ(raw.value("Network/dns").toString(), QStringLiteral("4294967295"));
    EXPECT_EQ(raw.value("CheckedItem/GB28181Checked").toString(), QStringLiteral("1"));
    // Entries that the hash lacks are written as unchecked.
    EXPECT_EQ(raw.value("CheckedItem/QwtChecked").toString(), QStringLiteral("0"));
    EXPECT_EQ(raw.value("CheckedItem/AccountChecked").toString(), QStringLiteral("0"));
    EXPECT_TRUE(raw.childGroups().contains(QStringLiteral("SystemMaintenace")));
}

TEST_F(ParamTemplateFile, ExportIsOwnerOnlyAndReplacesAnOlderFile)
{
    const QString target = writeFile("shared.ini", "[Network]\nip=1\n");
    // The older file is made readable by others first, so an export that merely kept the existing
    // permissions would fail the mode check.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);

    ASSERT_TRUE(saveParamTemplate(target, distinctTemplate()));

    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits together with the
    // set-id and sticky bits, so exactly owner read and write may remain.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ParamTemplate loaded;
    loadParamTemplate(target, loaded);
    EXPECT_EQ(loaded.network.ip, 0xC0A80064u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shared.ini")});
}

TEST_F(ParamTemplateFile, ExportIntoAMissingFolderFailsAndWritesNothing)
{
    // The folder is never created by the test, so a save that created missing folders on its own
    // would fail here.
    EXPECT_FALSE(saveParamTemplate(path("no-such-folder/t.ini"), distinctTemplate()));
    EXPECT_FALSE(QFile::exists(path("no-such-folder/t.ini")));
}

TEST_F(ParamTemplateFile, AFileWithOnlyNetworkChangesOnlyTheNetwork)
{
    const ParamTemplate before = distinctTemplate();
    ParamTemplate t = before;
    loadParamTemplate(writeFile("net.ini", "[Network]\nmode=1\nip=3232235521\n"), t);

    EXPECT_EQ(t.network.mode, 1);
    EXPECT_EQ(t.network.ip, 0xC0A80001u);
    // Keys missing from a present group read as 0.
    EXPECT_EQ(t.network.dhcp, 0);
    EXPECT_EQ(t.network.netmask, 0u);
    EXPECT_EQ(t.network.lockDefault, 0);

    ParamTemplate expected = before;
    // The network record was checked above and is known to differ, so it is taken over; the
    // comparison then proves that the other records kept their values.
    expected.network = t.network;
    expectSameFileMembers(t, expected);
}

TEST_F(ParamTemplateFile, FilesWithoutATemplateAreRefusedAndChangeNothing)
{
    QByteArray noise;
    for (int i = 0; i < 3 * 1024; ++i) {
        // A fixed sequence, so a failure can be repeated. Since 251 is prime and does not divide
        // 7919, the bytes run through all values from 0 to 250 before repeating: 13, 151, 38 and
        // so on. That includes NUL, line breaks and brackets.
        noise.append(char((i * 7919 + 13) % 251));
    }
    const ParamTemplate before = distinctTemplate();
    // The inputs are, in order, a file that does not exist, an empty one, a folder, binary bytes,
    // the noise, valid INI without a template group, and a header lacking its closing bracket. The
    // binary bytes need an explicit length because the first one is NUL, which would otherwise end
    // the array at once.
    for (const QString &file :
         {path("missing.ini"), writeFile("empty.ini", ""), dir_.path(),
          writeFile("binary.ini", QByteArray("\x00\xff\xfe[\x01", 5)), writeFile("noise.ini", noise),
          writeFile("other.ini", "[General]\nAutoSearch=1\n"), writeFile("broken.ini", "[Audio\nai_volume=5\n")}) {
        // A new copy for each input, so a change caused by one file is not carried into the check
        // of the next.
        ParamTemplate t = before;
        EXPECT_FALSE(loadParamTemplate(file, t)) << qPrintable(file);
        expectSameFileMembers(t, before);
    }
    // Reading never creates the file.
    EXPECT_FALSE(QFile::exists(path("missing.ini")));
    ParamTemplate t = before;
    // The counterpart to "broken.ini": the same key and value under a complete header are
    // accepted, so the bracket is what made the difference.
    EXPECT_TRUE(loadParamTemplate(writeFile("audio.ini", "[Audio]\nai_volume=5\n"), t));
    EXPECT_EQ(t.audio.inputVolume, 5);
}

TEST_F(ParamTemplateFile, GroupNamesMatchExactly)
{
    const ParamTemplate before = distinctTemplate();
    ParamTemplate t = before;
    // The first group is spelled with one letter more than the "SystemMaintenace" that export
    // writes, and the others differ from "Network" in case. The target holds autoReboot 1 and mode
    // 0, so accepting one of these groups would show as 0 or 9. Correcting the spelling in the
    // loader would make files already exported lose that group.
    loadParamTemplate(writeFile("names.ini", "[SystemMaintenance]\nauto_reboot=0\n"
                                             "[network]\nmode=9\n"
                                             "[NETWORK]\nmode=9\n"),
                      t);
    expectSameFileMembers(t, before);
}

// One row gives a text for an unsigned address and a text for a signed number, each with the value
// expected after loading.
struct NumberCase {
    const char *name;
    const char *ipValue;
    uint32_t ip;
    const char *intValue;
    int32_t number;
};

// ParamTemplateFile already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ParamTemplateNumbers : public ParamTemplateFile, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(ParamTemplateNumbers, ReadAsTheirValueOrZero)
{
    const NumberCase &c = GetParam();
    ParamTemplate t = distinctTemplate();
    // The signed text goes into two keys, because a missing sipLocalPort would read as 5060 while
    // a missing ai_volume would not. The target starts with volume 70 and port 5061, so an
    // expected 0 cannot be a leftover.
    loadParamTemplate(writeFile("n.ini", QByteArray("[Network]\nip=") + c.ipValue + "\n[Audio]\nai_volume=" +
                                             c.intValue + "\n[GB28181]\nsipLocalPort=" + c.intValue + "\n"),
                      t);
    EXPECT_EQ(t.network.ip, c.ip);
    EXPECT_EQ(t.audio.inputVolume, c.number);
    // A key that is present but not a number reads as 0, not as its missing value.
    EXPECT_EQ(t.gb28181.sipLocalPort, c.number);
}

// The edges are the largest values of each type and the numbers one above them: 4294967295 loads
// but 4294967296 gives 0, and 2147483647 loads but 2147483648 gives 0. A negative address gives 0
// and does not wrap to 4294967295. Fractions are not rounded, and hexadecimal text is not
// converted.
INSTANTIATE_TEST_SUITE_P(Values, ParamTemplateNumbers,
                         ::testing::Values(NumberCase{"plain", "3232235620", 0xC0A80064u, "60", 60},
                                           NumberCase{"largest", "4294967295", 0xFFFFFFFFu, "2147483647", 2147483647},
                                           NumberCase{"negative", "-1", 0u, "-5", -5},
                                           NumberCase{"dottedText", "192.168.0.100", 0u, "abc", 0},
                                           NumberCase{"beyondRange", "4294967296", 0u, "2147483648", 0},
                                           NumberCase{"fraction", "1.5", 0u, "2.5", 0},
                                           NumberCase{"empty", "", 0u, "", 0},
                                           NumberCase{"hex", "0xC0A80064", 0u, "0x10", 0}),
                         [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.name); });

TEST_F(ParamTemplateFile, MissingGB28181KeysTakeTheirFileDefaults)
{
    // Starts from distinctive values, such as port 5061 and expiry 7200, so a default seen below
    // must have been set by the load. The batch flag and the workbook path are reset as well,
    // which shows that they belong to this group.
    ParamTemplate t = distinctTemplate();
    loadParamTemplate(writeFile("gb.ini", "[GB28181]\nsipServerAddr=198.18.0.1\n"), t);
    const KGB28181Para &gb = t.gb28181;
    EXPECT_EQ(gb.enable, 0);
    EXPECT_EQ(gb.sipLocalPort, 5060);
    EXPECT_EQ(gb.sipServerId, QStringLiteral("34020000002000000001"));
    EXPECT_EQ(gb.sipServerDomain, QStringLiteral("3402000000"));
    EXPECT_EQ(gb.sipServerAddr, QStringLiteral("198.18.0.1"));
    EXPECT_EQ(gb.sipServerPort, 5060);
    EXPECT_EQ(gb.sipUserName, QStringLiteral("34020000001110000001"));
    EXPECT_EQ(gb.sipUserId, QStringLiteral("34020000001110000001"));
    EXPECT_EQ(gb.sipUserPwd, AccountSettings::defaultGb28181Password());
    EXPECT_EQ(gb.transStream, 0);
    EXPECT_EQ(gb.transProtocol, 0);
    EXPECT_EQ(gb.registerExpires, 3600);
    EXPECT_EQ(gb.registerInterval, 60);
    EXPECT_EQ(gb.heartbeatInterval, 60);
    EXPECT_EQ(gb.heartbeatTimeout, 3);
    EXPECT_EQ(gb.videoChn1Id, QStringLiteral("34020000001310000001"));
    EXPECT_FALSE(t.batchGB28181);
    EXPECT_TRUE(t.gb28181Excel.isEmpty());
    EXPECT_EQ(gb.lockDefault, 7);
}

TEST_F(ParamTemplateFile, CheckMarksReadNonZeroAsCheckedAndMissingAsUnchecked)
{
    ParamTemplate t;
    // The file below has no QwtChecked key, so this mark has to be cleared by the import;
    // otherwise a mark from an earlier template would linger.
    t.checkedItems.insert(OTHER_CMD_SET_QWT, true);
    const QString file = writeFile("checks.ini", "[CheckedItem]\nGB28181Checked=2\nAudioChecked=0\n");
    loadParamTemplate(file, t);
    EXPECT_EQ(t.checkedItems.size(), kOthersSetupCmdCount);
    for (int item = 0; item < kOthersSetupCmdCount; ++item) {
        // The fallback of true makes an item absent from the hash fail, except for the one that
        // should be checked; the size check above covers that one.
        EXPECT_EQ(t.checkedItems.value(item, true), item == OTHER_CMD_SET_GB28181) << item;
    }

    // Saves over the file just read. The 2 became a plain true on loading, so it comes back as 1.
    ASSERT_TRUE(saveParamTemplate(file, t));
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("CheckedItem/GB28181Checked").toString(),
              QStringLiteral("1"));
}

TEST_F(ParamTemplateFile, LongTextsAreCutAtACharacterBoundary)
{
    // 21 three-byte characters (63 bytes) fit the OSD text; the 22nd does not.
    const QString osd = QString(22, QChar(0x4E2D));
    // 30 ASCII bytes and one 3-byte character overflow the 31 bytes of the model by two.
    const QString model = QString(30, QLatin1Char('m')) + QChar(0x4E2D);
    const QString password = QString(45, QLatin1Char('p'));
    QSettings file(path("long.ini"), QSettings::IniFormat);
    // Makes QSettings write the non-ASCII characters as UTF-8, the encoding of the template's
    // files.
    file.setIniCodec("UTF-8");
    file.setValue("OSD/text_data", osd);
    file.setValue("System/device_model", model);
    file.setValue("Account/name", QString(100, QChar(0x00E9)));
    file.setValue("Account/pwd", password);
    // QSettings may delay its writing, and this object is still alive during the load below, so
    // the values have to be flushed to disk first.
    file.sync();

    ParamTemplate t;
    loadParamTemplate(path("long.ini"), t);
    EXPECT_EQ(readFixedTextField(t.osd.text), QString(21, QChar(0x4E2D)));
    EXPECT_EQ(t.osd.text[63], '\0');
    EXPECT_EQ(readFixedTextField(t.system.deviceModel), QString(30, QLatin1Char('m')));
    // Each of these characters takes 2 bytes, so 15 of them fill 30 bytes, and half of a sixteenth
    // must not be stored.
    EXPECT_EQ(readFixedTextField(t.account.name), QString(15, QChar(0x00E9)));
    EXPECT_EQ(readFixedTextField(t.account.password), QString(39, QLatin1Char('p')));
    EXPECT_EQ(t.account.password[39], '\0');
}

TEST_F(ParamTemplateFile, ProgramWideOverloadsUseTheProgramTemplate)
{
    const ParamTemplate saved = paramTemplate();
    paramTemplate() = distinctTemplate();
    ASSERT_TRUE(saveParamTemplate(path("global.ini")));
    // Blanks the program-wide template between export and import. Without this step the comparison
    // would pass even if the import did nothing.
    paramTemplate() = ParamTemplate();
    EXPECT_TRUE(loadParamTemplate(path("global.ini")));
    expectSameFileMembers(paramTemplate(), distinctTemplate());
    paramTemplate() = saved;
}

} // namespace
