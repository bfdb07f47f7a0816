// The row texts of upgrade and import steps, in English (the keys) and with
// the Chinese catalogue the program ships, and the worker's reports of one
// transfer in the order the device library gives them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTranslator>

#include "device_registry.h"
#include "ipc_upgrade_worker.h"
#include "setup_device_farm.h"
#include "setup_scripted_device.h"
#include "setup_test_support.h"

using namespace setup_test;

namespace
{

// One expected result: the step and progress go in, key is the text without a translator, and
// chinese is the UTF-8 text with the shipped catalogue loaded.
struct UpgradeText {
    int step;
    unsigned progress;
    const char *key;
    const char *chinese;
};

// Progress shows up in the text of steps 5 and 12 alone, so {5, 42} must read "Uploading 42%".
// Steps 14 and 999 have no text and must give an empty string, even though 999 comes with progress
// 5.
const UpgradeText kUpgradeTexts[] = {
    {0, 0, "FirmUpRequest", "固件更新请求"},
    {1, 0, "FirmUpRequestFail", "固件更新请求失败"},
    {2, 0, "RequestUploadData", "请求上传数据"},
    {3, 0, "StartUploadDataFail", "开始上传数据失败"},
    {4, 0, "StartUploadData", "开始上传数据"},
    {5, 42, "Uploading 42%", "上传 42%"},
    {6, 0, "UploadSuccess", "上传成功"},
    {7, 0, "UploadFail", "上传失败"},
    {8, 0, "VerifyDataFail", "数据校验失败"},
    {9, 0, "RequestBurnData", "请求烧录"},
    {10, 0, "BurnRequestFail", "请求烧录失败"},
    {11, 0, "StartBurnData", "开始烧录"},
    {12, 30, "BurnStep 30%", "烧录数据 30%"},
    {13, 0, "BurnFinish", "升级成功"},
    {14, 0, "", ""},
    {999, 5, "", ""},
};

// As above, with the file kind added, because the request texts and their failure texts differ
// between configuration and custom files.
struct ImportText {
    int fileKind;
    int step;
    unsigned progress;
    const char *key;
    const char *chinese;
};

// Kind 0 takes the configuration wording. Kind 7 expects the same custom wording as kind 1, so a
// kind outside 0 and 1 is covered too. Steps 9 and -1 must give an empty text; 9 has a text for
// upgrades but none here.
const ImportText kImportTexts[] = {
    {0, 0, 0, "ImportConfigRequest", "请求导入配置文件"},
    {1, 0, 0, "ImportCustomRequest", "请求导入定制文件"},
    {7, 1, 0, "ImportCustomRequestFail", "请求导入定制文件失败"},
    {0, 1, 0, "ImportConfigRequestFail", "请求导入配置文件失败"},
    {0, 2, 0, "RequestUploadData", "请求上传数据"},
    {1, 3, 0, "StartUploadDataFail", "开始上传数据失败"},
    {1, 4, 0, "StartUploadData", "开始上传数据"},
    {0, 5, 100, "Uploading 100%", "上传 100%"},
    {1, 6, 0, "UploadSuccess", "上传成功"},
    {1, 7, 0, "UploadFail", "上传失败"},
    {0, 8, 0, "VerifyDataFail", "数据校验失败"},
    {0, 9, 0, "", ""},
    {1, -1, 0, "", ""},
};

// Compares both tables in the language that is active now; the caller installs the catalogue
// first. The checks are EXPECT, so one wrong row does not hide the others.
void checkTexts(bool chinese)
{
    for (const UpgradeText &t : kUpgradeTexts) {
        EXPECT_EQ(IPCUpgradeWorker::upgradeStepText(KUpgradeFirmwareStep(t.step), t.progress),
                  QString::fromUtf8(chinese ? t.chinese : t.key))
            << "upgrade step " << t.step;
    }
    for (const ImportText &t : kImportTexts) {
        EXPECT_EQ(IPCUpgradeWorker::importStepText(t.fileKind, KImportFileStep(t.step), t.progress),
                  QString::fromUtf8(chinese ? t.chinese : t.key))
            << "import step " << t.step << " kind " << t.fileKind;
    }
}

} // namespace

TEST(UpgradeStepText, KeysWithoutACatalogue)
{
    // With no translator installed, tr() returns its source text, which is the key column.
    checkTexts(false);
}

TEST(UpgradeStepText, ChineseCatalogue)
{
    QTranslator translator;
    // Stops here if the resource is not linked in or cannot be read; otherwise each row would fail
    // with an English text.
    ASSERT_TRUE(translator.load(QStringLiteral(":/language/zh_CN.qm")));
    QCoreApplication::installTranslator(&translator);
    checkTexts(true);
    // The translator is installed for the whole process, and the worker tests below compare with
    // the English keys.
    QCoreApplication::removeTranslator(&translator);
}

TEST(UpgradeWorker, ReportsEveryStepInOrderThenItsResult)
{
    // The registry outlives a single test, so it is emptied before and after; a device left over
    // from another test could otherwise be found here.
    DeviceRegistry::clearForTest();
    SetupDeviceFarm farm;
    FakeDeviceTraits traits;
    traits.sn = QStringLiteral("W1");
    addDevice(farm, traits);
    // The scripted device plays these steps in this order. Each must become one row text, so
    // {Uploading, 50} is expected as "Uploading 50%", between "StartUploadData" and "Uploading
    // 100%".
    farm.setUpgradeSteps({{FirmUpRequest, 0},
                          {StartUploadData, 0},
                          {Uploading, 50},
                          {Uploading, 100},
                          {UploadSuccess, 0},
                          {RequestBurnData, 0},
                          {StartBurnData, 0},
                          {BurnStep, 30},
                          {BurnFinish, 0}});
    IPCEvent hub;
    HubRecorder recorder(&hub);
    IPCUpgradeWorker worker(nullptr, &hub);
    QList<bool> done;
    QObject::connect(&worker, &IPCUpgradeWorker::sig_upgradeFirewareDone, [&done](bool ok) { done << ok; });
    worker.setDevice(DeviceRegistry::find(QStringLiteral("W1")));
    // Called directly, with the worker still in the test's thread, so the checks below need no
    // waiting.
    worker.slot_upgradeFile(QByteArray("image"));
    EXPECT_EQ(recorder.rowTexts(QStringLiteral("W1")),
              (QStringList{"FirmUpRequest", "StartUploadData", "Uploading 50%", "Uploading 100%", "UploadSuccess",
                           "RequestBurnData", "StartBurnData", "BurnStep 30%", "BurnFinish"}));
    EXPECT_EQ(done, QList<bool>{true});

    // The import now fails through its return value. The row must still end with "UploadFail"
    // after the request text, and exactly one done with false must follow.
    farm.setResult(QStringLiteral("importCustomFile"), RetFailed);
    QList<bool> customDone;
    QObject::connect(&worker, &IPCUpgradeWorker::sig_importCustomDone, [&customDone](bool ok) { customDone << ok; });
    recorder.clear();
    worker.slot_importCustom();
    EXPECT_EQ(recorder.rowTexts(QStringLiteral("W1")), (QStringList{"ImportCustomRequest", "UploadFail"}));
    EXPECT_EQ(customDone, QList<bool>{false});
    DeviceRegistry::clearForTest();
}

TEST(UpgradeWorker, WithoutADeviceNothingIsSignalled)
{
    IPCEvent hub;
    HubRecorder recorder(&hub);
    IPCUpgradeWorker worker(nullptr, &hub);
    int emitted = 0;
    // A lambda may take fewer arguments than the signal has, so one counter serves all three done
    // signals.
    QObject::connect(&worker, &IPCUpgradeWorker::sig_upgradeFirewareDone, [&emitted] { ++emitted; });
    QObject::connect(&worker, &IPCUpgradeWorker::sig_importConfigDone, [&emitted] { ++emitted; });
    QObject::connect(&worker, &IPCUpgradeWorker::sig_importCustomDone, [&emitted] { ++emitted; });
    worker.slot_upgradeFile(QByteArray("x"));
    worker.slot_importConfig();
    worker.slot_importCustom();
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(recorder.results().isEmpty());
}
