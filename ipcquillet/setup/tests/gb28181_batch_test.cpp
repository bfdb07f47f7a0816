// CMD_SET_OTHERS with the GB28181 item in batch mode: each camera gets the
// next free row of the workbook, the rows are marked used in the file (as
// openpyxl reads it back), and no identity goes to two cameras, also when a
// save or a camera fails.
#include <gtest/gtest.h>

#include "installed_tool/installed_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include "device_registry.h"
#include "gb28181_excel_helper.h"
#include "ipc_setup_worker.h"
#include "ipc_worker.h"
#include "setup_device_farm.h"
#include "setup_scripted_device.h"
#include "setup_test_support.h"
#include "xlsx_test_support.h"

using namespace setup_test;

namespace
{

const char *kWriteRows = R"PY(
import sys, json, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r, row in enumerate(json.loads(sys.argv[2]), start=1):
    for c, value in enumerate(row, start=1):
        if value is not None:
            ws.cell(r, c, value)
wb.save(sys.argv[1])
)PY";

const char *kReadUsed = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(",".join(repr(ws.cell(r, 5).value) for r in range(2, ws.max_row + 1)), end="")
)PY";

const char *kTwoRows = R"([["SIP用户名", "SIP用户认证ID", "密码", "视频通道编码ID", "已使用"],
 ["u1", "id1", "pw1", "ch1", 0], ["u2", "id2", "pw2", "ch2", 0]])";

class GB28181BatchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QUILLET_REQUIRE_INSTALLED(xlsx_test::haveOpenpyxl(), "the openpyxl module of /usr/bin/python3");
        ASSERT_TRUE(dir_.isValid());
        DeviceRegistry::clearForTest();
        GB28181ExcelHelper::Instance()->close();
        path_ = dir_.filePath(QStringLiteral("ids.xlsx"));
        const auto r = xlsx_test::runPython(QString::fromUtf8(kWriteRows), {path_, QString::fromUtf8(kTwoRows)});
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.output);
        tpl_.batchGB28181 = true;
        tpl_.gb28181Excel = path_;
        tpl_.gb28181.sipServerAddr = QStringLiteral("198.18.0.1");
        tpl_.checkedItems.insert(OTHER_CMD_SET_GB28181, true);
        tpl_.checkedItems.insert(OTHER_CMD_SET_LAMP, true);
        for (const char *sn : {"G1", "G2", "G3"}) {
            FakeDeviceTraits traits;
            traits.sn = QString::fromLatin1(sn);
            devices_.append(addDevice(farm_, traits));
        }
    }

    void TearDown() override
    {
        GB28181ExcelHelper::Instance()->close();
        DeviceRegistry::clearForTest();
    }

    // One press of Apply: the commands that follow belong to a new batch.
    void newBatch() { batch_ = IPCSetupWorker::newOthersBatch(); }
    void setOthers(const QString &sn) { deliver(worker_, CommandArgs<CMD_SET_OTHERS>(sn, tpl_, batch_)); }

    QString usedMarks()
    {
        const auto r = xlsx_test::runPython(QString::fromUtf8(kReadUsed), {path_});
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.output);
        return r.output;
    }

    QStringList lastTexts()
    {
        QStringList texts;
        for (const char *sn : {"G1", "G2", "G3"})
            texts << recorder_.rowTexts(QString::fromLatin1(sn)).value(0);
        return texts;
    }

    QTemporaryDir dir_;
    QString path_;
    ParamTemplate tpl_;
    SetupDeviceFarm farm_;
    QList<QSharedPointer<SetupScriptedDevice>> devices_;
    IPCEvent hub_;
    HubRecorder recorder_{&hub_};
    IPCSetupWorker worker_{IPCSetupWorker::Timings{}, &hub_};
    quint64 batch_ = IPCSetupWorker::newOthersBatch();
};

} // namespace

TEST_F(GB28181BatchTest, ThreeCamerasTwoRowsInWorkbookOrderAndMarkedOnDisk)
{
    for (const char *sn : {"G1", "G2", "G3"})
        setOthers(QString::fromLatin1(sn));
    EXPECT_EQ(devices_[0]->calls(), (QStringList{"setLamp", "setGB28181 u1"}));
    EXPECT_EQ(devices_[1]->calls(), (QStringList{"setLamp", "setGB28181 u2"}));
    EXPECT_EQ(devices_[2]->calls(), (QStringList{"setLamp"}));
    EXPECT_EQ(lastTexts(), (QStringList{"SetSuccess", "SetSuccess", "ReadExcelFail"}));
    EXPECT_EQ(usedMarks(), QStringLiteral("1,1"));
}

TEST_F(GB28181BatchTest, AFailedSaveKeepsTheRowUsedSoTheNextCameraGetsTheNextOne)
{
    // The first camera fails, so the workbook stays open with its rows read.
    farm_.setResult(QStringLiteral("G1"), QStringLiteral("setGB28181"), RetTimeout);
    setOthers(QStringLiteral("G1"));
    // Another program holds the file's place: no save can replace it now.
    ASSERT_TRUE(QFile::rename(path_, path_ + QStringLiteral(".held")));
    ASSERT_TRUE(QDir().mkdir(path_));
    setOthers(QStringLiteral("G2"));
    setOthers(QStringLiteral("G3"));
    EXPECT_EQ(devices_[1]->calls().last(), QStringLiteral("setGB28181 u1"));
    EXPECT_EQ(devices_[2]->calls().last(), QStringLiteral("setGB28181 u2")); // never u1 again
    EXPECT_EQ(lastTexts(), (QStringList{"SetGB28181Fail", "SaveExcelFail", "SaveExcelFail"}));
    EXPECT_TRUE(GB28181ExcelHelper::Instance()->isOpen());
    ASSERT_TRUE(QDir().rmdir(path_));
    ASSERT_TRUE(QFile::rename(path_ + QStringLiteral(".held"), path_));
    EXPECT_EQ(usedMarks(), QStringLiteral("0,0"));
}

TEST_F(GB28181BatchTest, AFailingCameraLeavesItsRowForTheNext)
{
    farm_.setResult(QStringLiteral("G1"), QStringLiteral("setGB28181"), RetTimeout);
    for (const char *sn : {"G1", "G2", "G3"})
        setOthers(QString::fromLatin1(sn));
    EXPECT_EQ(devices_[1]->calls().last(), QStringLiteral("setGB28181 u1"));
    EXPECT_EQ(devices_[2]->calls().last(), QStringLiteral("setGB28181 u2"));
    EXPECT_EQ(lastTexts(), (QStringList{"SetGB28181Fail", "SetSuccess", "SetSuccess"}));
    EXPECT_EQ(usedMarks(), QStringLiteral("1,1"));
}

TEST_F(GB28181BatchTest, AMissingWorkbookIsTriedAgainForEachCamera)
{
    tpl_.gb28181Excel = dir_.filePath(QStringLiteral("missing.xlsx"));
    setOthers(QStringLiteral("G1"));
    tpl_.gb28181Excel = path_; // the next batch names the right file
    newBatch();
    setOthers(QStringLiteral("G2"));
    EXPECT_EQ(lastTexts().mid(0, 2), (QStringList{"OpenExcelFail", "SetSuccess"}));
    EXPECT_EQ(devices_[1]->calls().last(), QStringLiteral("setGB28181 u1"));
}

TEST_F(GB28181BatchTest, WithoutBatchModeEveryCameraGetsTheTemplateRecord)
{
    tpl_.batchGB28181 = false;
    tpl_.gb28181.sipUserName = QStringLiteral("fixed");
    for (const char *sn : {"G1", "G2"})
        setOthers(QString::fromLatin1(sn));
    EXPECT_EQ(devices_[0]->calls().last(), QStringLiteral("setGB28181 fixed"));
    EXPECT_EQ(devices_[1]->calls().last(), QStringLiteral("setGB28181 fixed"));
    EXPECT_EQ(usedMarks(), QStringLiteral("0,0"));
}

TEST_F(GB28181BatchTest, ANewBatchWhileACameraWaitsForItsRowHandsOutNoRowTwice)
{
    // As in the program: the worker in its own thread, commands queued
    // through the hub, one batch after the other.
    auto *threaded = new IPCSetupWorker(IPCSetupWorker::Timings{}, &hub_);
    IPCWorker wiring(&hub_, nullptr, threaded);
    wiring.start();
    farm_.holdTransfers(); // the first camera waits inside setGB28181
    tpl_.checkedItems.remove(OTHER_CMD_SET_LAMP);
    const quint64 first = IPCSetupWorker::newOthersBatch();
    for (const char *sn : {"G1", "G2"})
        emitCommand(&hub_, CommandArgs<CMD_SET_OTHERS>(QString::fromLatin1(sn), tpl_, first));
    ASSERT_TRUE(waitFor([this] { return farm_.transfersInside() == 1; }));

    // Apply pressed again meanwhile, and a close of the workbook from another
    // thread: neither may take the row the first camera holds.
    emitCommand(&hub_, CommandArgs<CMD_SET_OTHERS>(QStringLiteral("G3"), tpl_, IPCSetupWorker::newOthersBatch()));
    std::thread closer([] { GB28181ExcelHelper::Instance()->close(); });
    waitFor([] { return false; }, 50);
    farm_.releaseTransfers();
    closer.join();
    ASSERT_TRUE(waitFor([this] { return lastTexts().count(QString()) == 0; }));
    wiring.stop();
    delete threaded;

    EXPECT_EQ(devices_[0]->calls(), QStringList{"setGB28181 u1"});
    EXPECT_EQ(devices_[1]->calls(), QStringList{"setGB28181 u2"});
    EXPECT_TRUE(devices_[2]->calls().isEmpty());
    EXPECT_EQ(lastTexts(), (QStringList{"SetSuccess", "SetSuccess", "ReadExcelFail"}));
    EXPECT_EQ(usedMarks(), QStringLiteral("1,1"));
}
