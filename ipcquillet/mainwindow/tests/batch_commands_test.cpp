// The batch buttons of the main window against what they send on the hub or
// the warning they show, the batch counter of upgrade and import, the file
// checks and the parameter files.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include "app_test_environment.h"
#include "command_args.h"
#include "device_table_view.h"
#include "gb28181_excel_helper.h"
#include "frm_ipc_quillet_form.h"
#include "import_file_para.h"
#include "main_window_fixture.h"
#include "param_template.h"
#include "param_template_file.h"
#include "quihelper.h"

namespace
{
// Which rows are ticked before the press. Offline and Upgrading each pair the connected QA01 with
// one device in that state, so a refusal shows that a single unfit device stops the whole batch.
enum class Checked { Nothing, Offline, Upgrading, TwoConnected };

// One button press and its outcome. With a warning set, nothing may be sent and the command fields
// are not looked at. Without one, each command sent must be expectedCommand, and their number must
// be expectedCount.
struct ButtonCase {
    const char *slot;
    Checked checked;
    const char *warning; // expected warning text, or nullptr
    int expectedCommand; // -1: none
    int expectedCount;   // commands of that kind
    bool devLoginAccepted = false;
};

// The untranslated warning texts, compared in full with what the prompts recorded.
const char *kSelect = "Please select device!";
const char *kOffline = "Device Offline!";
const char *kUpgrading = "Device Upgrading!";
} // namespace

// Presses each batch button through its slot name under the four conditions. One window serves the
// whole table, so the loop resets the ticked rows, the recorded prompts and the sent commands
// before each press.
TEST_F(MainWindowTest, ButtonsByConditionsTable)
{
    // The conditions differ by button. Reboot and upgrade report an upgrading device as offline,
    // while Apply IP accepts an offline device but refuses an upgrading one with its own text.
    // Device login goes ahead in both states. Import and upgrade send one command for the whole
    // batch, so two devices give a count of 1.
    const std::vector<ButtonCase> cases = {
        // Nothing checked: every batch button refuses.
        {"on_btnSyncTime_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnReboot_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnSimpleRecovery_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnFullRecovery_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnClear_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnApplyOthers_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnApplyIpAddr_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnImport_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnUpgradeFile_clicked", Checked::Nothing, kSelect, -1, 0},
        {"on_btnDevLogin_clicked", Checked::Nothing, kSelect, -1, 0},
        // A checked device that is offline.
        {"on_btnSyncTime_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnReboot_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnSimpleRecovery_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnFullRecovery_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnClear_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnApplyOthers_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnImport_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnUpgradeFile_clicked", Checked::Offline, kOffline, -1, 0},
        {"on_btnApplyIpAddr_clicked", Checked::Offline, nullptr, CMD_SET_NET, 2},
        {"on_btnDevLogin_clicked", Checked::Offline, nullptr, CMD_RESET_CONN_PARAM, 2, true},
        // A checked device that is upgrading.
        {"on_btnReboot_clicked", Checked::Upgrading, kOffline, -1, 0},
        {"on_btnApplyIpAddr_clicked", Checked::Upgrading, kUpgrading, -1, 0},
        {"on_btnUpgradeFile_clicked", Checked::Upgrading, kOffline, -1, 0},
        {"on_btnDevLogin_clicked", Checked::Upgrading, nullptr, CMD_RESET_CONN_PARAM, 2, true},
        // Two connected devices: one command per device, or one per batch.
        {"on_btnSyncTime_clicked", Checked::TwoConnected, nullptr, CMD_SYNC_TIME, 2},
        {"on_btnReboot_clicked", Checked::TwoConnected, nullptr, CMD_REBOOT, 2},
        {"on_btnSimpleRecovery_clicked", Checked::TwoConnected, nullptr, CMD_SIMPLE_RECOVERY, 2},
        {"on_btnFullRecovery_clicked", Checked::TwoConnected, nullptr, CMD_FULL_RECOVERY, 2},
        {"on_btnClear_clicked", Checked::TwoConnected, nullptr, CMD_CLEAR_CUSTOM, 2},
        {"on_btnApplyOthers_clicked", Checked::TwoConnected, nullptr, CMD_SET_OTHERS, 2},
        {"on_btnApplyIpAddr_clicked", Checked::TwoConnected, nullptr, CMD_SET_NET, 2},
        {"on_btnImport_clicked", Checked::TwoConnected, nullptr, CMD_IMPORT_FILE, 1},
        {"on_btnUpgradeFile_clicked", Checked::TwoConnected, nullptr, CMD_LOCAL_UPGRADE_FILE, 1},
        {"on_btnDevLogin_clicked", Checked::TwoConnected, nullptr, CMD_RESET_CONN_PARAM, 2, true},
        {"on_btnDevLogin_clicked", Checked::TwoConnected, nullptr, -1, 0, false},
    };
    addDevice("QA01", State::Connected);
    addDevice("QA02", State::Connected);
    addDevice("QB01", State::Offline);
    addDevice("QC01", State::Upgrading);
    makeWindow();
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " with condition " + std::to_string(int(c.checked)));
        switch (c.checked) {
        case Checked::Nothing:
            checkRows({});
            break;
        case Checked::Offline:
            checkRows({"QA01", "QB01"});
            break;
        case Checked::Upgrading:
            checkRows({"QA01", "QC01"});
            break;
        case Checked::TwoConnected:
            checkRows({"QA01", "QA02"});
            break;
        }
        prompts.shown.clear();
        // The scripted result of the login form. The last two rows of the table differ in this
        // alone: accepted sends two commands, rejected sends none and shows no warning.
        prompts.formAnswer = c.devLoginAccepted ? QDialog::Accepted : QDialog::Rejected;
        hub->sent.clear();
        // invokeMethod() returns false when the slot name is unknown, so a renamed slot stops the
        // test here instead of looking like a press that sent nothing.
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), c.slot));
        window->setWindowBusy(true);
        // Only warnings are picked out, because a press may also record other kinds of prompts,
        // such as a form or a file dialog.
        const QStringList warnings = [&] {
            QStringList texts;
            for (const auto &s : prompts.shown)
                if (s.kind == "warning")
                    texts << s.text;
            return texts;
        }();
        if (c.warning) {
            // Comparing whole lists also demands that the warning was shown exactly once.
            EXPECT_EQ(warnings, QStringList{QString::fromLatin1(c.warning)});
            EXPECT_TRUE(hub->sent.isEmpty());
            continue;
        }
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(", ").toStdString();
        int count = 0;
        // A command of another kind fails here even if the count is right. In a row with -1, any
        // command at all fails both checks.
        for (const SentCommand &s : hub->sent) {
            EXPECT_EQ(int(s.cmd), c.expectedCommand);
            ++count;
        }
        EXPECT_EQ(count, c.expectedCount);
    }
}

// Follows the serial numbers from the table into the commands. Reboot sends one command per device
// with the serial number in arg1 and the other arguments unset. Upgrade puts the whole list into
// arg1 of a single command.
TEST_F(MainWindowTest, CommandArgumentsFollowTableOrder)
{
    addDevice("QA01", State::Connected);
    addDevice("QA02", State::Connected);
    makeWindow();
    checkRows({"QA01", "QA02"});
    // The expected order is read from the table, not assumed from the order in which the devices
    // were added or ticked.
    const QStringList order = window->deviceTable()->checkedSerialNumbers();
    ASSERT_EQ(order.size(), 2);
    QMetaObject::invokeMethod(window.get(), "on_btnReboot_clicked");
    ASSERT_EQ(hub->sent.size(), 2);
    EXPECT_EQ(hub->sent.at(0).arg1.toString(), order.at(0));
    EXPECT_EQ(hub->sent.at(1).arg1.toString(), order.at(1));
    EXPECT_FALSE(hub->sent.at(0).arg2.isValid());
    EXPECT_FALSE(hub->sent.at(0).arg3.isValid());

    hub->sent.clear();
    QMetaObject::invokeMethod(window.get(), "on_btnUpgradeFile_clicked");
    ASSERT_EQ(hub->sent.size(), 1);
    EXPECT_EQ(hub->sent.at(0).arg1.toStringList(), order);
    // The counter holds devices, not commands: one command for two devices gives 2.
    EXPECT_EQ(window->pendingBatchCount(), 2);
    EXPECT_FALSE(window->isEnabled());
}

// The workbook helper is one shared instance, so a press that closed it would take it away from
// the batch still reading it. Two presses with two devices give four commands: entries 0 and 1
// belong to the first press, 2 and 3 to the second.
TEST_F(MainWindowTest, ApplyOthersLeavesTheWorkbookToTheSetupWorker)
{
    addDevice("QA01", State::Connected);
    addDevice("QA02", State::Connected);
    makeWindow();
    checkRows({"QA01", "QA02"});
    // Ticked so that the arguments carry a setting that can be recognised when they are read back
    // below.
    paramTemplate().checkedItems[OTHER_CMD_SET_OSD] = true;
    // A batch still running holds the workbook open.
    GB28181ExcelHelper *workbook = GB28181ExcelHelper::Instance();
    ASSERT_TRUE(workbook->open(QStringLiteral(GB28181_EXAMPLE_WORKBOOK)));
    for (int press = 0; press < 2; ++press)
        QMetaObject::invokeMethod(window.get(), "on_btnApplyOthers_clicked");
    EXPECT_TRUE(workbook->isOpen()) << "the window closed the workbook under a running batch";
    // The helper outlives this test, so the workbook opened above is closed again here.
    workbook->close();

    // One batch number per press, the same for every device of it.
    ASSERT_EQ(hub->sent.size(), 4);
    QList<quint64> batches;
    for (const SentCommand &s : hub->sent) {
        ASSERT_EQ(s.cmd, CMD_SET_OTHERS);
        // Turns the three wire arguments back into the typed struct. The result is empty when they
        // do not convert, so it is checked before it is used.
        const auto args = commandArgsFromWire<CMD_SET_OTHERS>(s.arg1, s.arg2, s.arg3);
        ASSERT_TRUE(args.has_value());
        EXPECT_TRUE(args->params.isChecked(OTHER_CMD_SET_OSD));
        batches << args->batch;
    }
    // Only equality matters, not the numbers themselves: 7, 7, 8, 8 would pass, while 7, 7, 7, 7
    // or 7, 8, 9, 10 would not.
    EXPECT_EQ(batches.at(0), batches.at(1));
    EXPECT_EQ(batches.at(2), batches.at(3));
    EXPECT_NE(batches.at(0), batches.at(2));
}

TEST_F(MainWindowTest, AddressPlanSentPerDeviceOrRefusedWhenTooSmall)
{
    const struct {
        const char *start;
        int mode;
        int devices;
        QStringList expected; // empty: refused, naming `room`
        // -1 marks a plan that is sent without any prompt. Zero is a real value here, the room
        // left from .255.
        int room;
    } cases[] = {
        {"192.168.1.250",
         0,
         5,
         {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253", "192.168.1.254"},
         -1},
        {"192.168.1.250", 0, 6, {}, 5},
        {"10.0.0.253", 0, 3, {}, 2},
        {"10.0.0.255", 0, 1, {}, 0},
        {"10.0.0.253", 1, 3, {"10.0.0.253", "10.0.0.253", "10.0.0.253"}, -1},
    };
    QStringList all;
    for (int i = 1; i <= 6; ++i) {
        // The number is padded to two digits, so the serial numbers run from QP01 to QP06.
        const QString sn = QStringLiteral("QP%1").arg(i, 2, 10, QLatin1Char('0'));
        // Odd numbers are connected and even ones offline, so the cases with several devices also
        // show that addresses go out to offline devices.
        addDevice(sn, i % 2 ? State::Connected : State::Offline);
        all << sn;
    }
    makeWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " x" + std::to_string(c.devices));
        // The plan is changed in the shared template while the window stays open. The slot has to
        // read it at each press, not keep a copy from when the window was made.
        paramTemplate().network.ip = QUIHelper::ipv4StringToInt(QString::fromLatin1(c.start));
        paramTemplate().network.mode = c.mode;
        checkRows(all.mid(0, c.devices));
        hub->sent.clear();
        prompts.shown.clear();
        QMetaObject::invokeMethod(window.get(), "on_btnApplyIpAddr_clicked");
        QStringList addresses;
        for (const SentCommand &s : hub->sent) {
            EXPECT_EQ(s.cmd, CMD_SET_NET);
            addresses << QUIHelper::ipv4IntToString(s.arg2.value<KNetPara>().ip);
        }
        // The expected list is empty for a refused plan, so this also proves that no device got an
        // address, not even those that would have fitted.
        EXPECT_EQ(addresses, c.expected);
        if (c.room < 0) {
            EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.texts().join(' ').toStdString();
            continue;
        }
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown.at(0).kind, QStringLiteral("warning"));
        EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("Alert"));
        EXPECT_EQ(
            prompts.shown.at(0).text,
            QStringLiteral("Not enough addresses: the plan from %1 has room for %2 device(s), %3 device(s) checked!")
                .arg(QString::fromLatin1(c.start))
                .arg(c.room)
                .arg(c.devices));
    }
}

TEST_F(MainWindowTest, AddressPlanRefusalIsInTheChineseCatalogue)
{
    QStringList all;
    for (int i = 1; i <= 3; ++i) {
        all << QStringLiteral("QZ%1").arg(i);
        addDevice(all.last(), State::Connected);
    }
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/language/zh_CN.qm")));
    // Installed before the window is made, so texts set while it is built are translated too.
    QCoreApplication::installTranslator(&translator);
    makeWindow();
    paramTemplate().network.ip = QUIHelper::ipv4StringToInt(QStringLiteral("10.0.0.253"));
    paramTemplate().network.mode = 0;
    checkRows(all);
    QMetaObject::invokeMethod(window.get(), "on_btnApplyIpAddr_clicked");
    // The prompt is already recorded by now, so the catalogue can be taken out before the checks.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(hub->sent.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("警告"));
    EXPECT_EQ(prompts.shown.at(0).text,
              QStringLiteral("IP地址不足：从10.0.0.253开始的地址方案只能容纳2台设备，已选择3台！"));
}

// A press sets the counter to the number of ticked devices and disables the window. Each done
// signal lowers it by one, and at 0 the window is enabled again. An abort drops it to 0 at once,
// whatever was still open.
TEST_F(MainWindowTest, BatchCounterWithScriptedDoneAndAbort)
{
    addDevice("QA01", State::Connected);
    addDevice("QA02", State::Connected);
    makeWindow();
    checkRows({"QA01", "QA02"});
    // The test emits the signals of this shared object itself, in place of a worker reporting
    // progress. The checks follow each emit directly, so the window has to react within the emit.
    IPCEvent *event = IPCEvent::Instance();

    // Import: one done of two leaves the window disabled, the second ends it.
    QMetaObject::invokeMethod(window.get(), "on_btnImport_clicked");
    EXPECT_FALSE(window->isEnabled());
    emit event->sig_importDone(true);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(window->pendingBatchCount(), 1);
    // A failed device counts as finished as well: the counter goes from 1 to 0. If failures were
    // left out, the window would stay disabled.
    emit event->sig_importDone(false);
    EXPECT_TRUE(window->isEnabled());

    // Import aborted after one done: enabled at once.
    QMetaObject::invokeMethod(window.get(), "on_btnImport_clicked");
    emit event->sig_importDone(true);
    // One device is still open here, and no further done signal is needed to release the window.
    emit event->sig_importAbort();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->pendingBatchCount(), 0);

    // Upgrade: the firmware cache is cleared once, at the end.
    hub->sent.clear();
    QMetaObject::invokeMethod(window.get(), "on_btnUpgradeFile_clicked");
    emit event->sig_upgradeDone(true);
    EXPECT_FALSE(window->isEnabled());
    emit event->sig_upgradeDone(false);
    EXPECT_TRUE(window->isEnabled());
    QList<int> commands;
    for (const SentCommand &s : hub->sent)
        commands << s.cmd;
    // The exact list fixes both order and number. Clearing the cache after each device would give
    // three commands instead of two.
    EXPECT_EQ(commands, (QList<int>{CMD_LOCAL_UPGRADE_FILE, CMD_CLEAR_FIRMWARE_CACHE}));

    // Upgrade aborted before any done.
    hub->sent.clear();
    QMetaObject::invokeMethod(window.get(), "on_btnUpgradeFile_clicked");
    // The abort ends the batch with both devices still open, and the cache must be cleared in this
    // case too.
    emit event->sig_upgradeAbort();
    EXPECT_TRUE(window->isEnabled());
    commands.clear();
    for (const SentCommand &s : hub->sent)
        commands << s.cmd;
    EXPECT_EQ(commands, (QList<int>{CMD_LOCAL_UPGRADE_FILE, CMD_CLEAR_FIRMWARE_CACHE}));
}

// Choosing a file only sends a check command; the buttons follow the result signal that comes
// back. In that signal 2 stands for the upgrade file and 1 for the custom file. The steps build on
// each other, so their order matters.
TEST_F(MainWindowTest, FileChecksDriveUpgradeAndImportButtons)
{
    makeWindow();
    FrmIpcQuilletForm *ui = window->form();
    IPCEvent *event = IPCEvent::Instance();

    // The path the scripted file dialog returns. The file need not exist, because the result of
    // the check is emitted by hand below.
    prompts.fileAnswer = "/firmware/a.rom";
    QMetaObject::invokeMethod(window.get(), "on_btnScanUpgradeFile_clicked");
    ASSERT_EQ(hub->sent.size(), 1);
    EXPECT_EQ(hub->sent.at(0).cmd, CMD_CHECK_UPGRADE_FILE);
    EXPECT_EQ(hub->sent.at(0).arg1.toString(), "/firmware/a.rom");
    emit event->sig_checkFileResult(2, "/firmware/a.rom", true);
    EXPECT_TRUE(ui->btnUpgradeFile->isEnabled());
    // An invalid file after a valid one disables Upgrade; the line edit keeps the old file.
    emit event->sig_checkFileResult(2, "/firmware/b.rom", false);
    EXPECT_FALSE(ui->btnUpgradeFile->isEnabled());
    EXPECT_EQ(ui->lineEditUpgradeFile->text(), "/firmware/a.rom");
    EXPECT_TRUE(prompts.texts().contains("warning:FileInvalid"));

    // Only the custom box checked, no custom file yet: Import stays disabled.
    ui->cbCustomFile->click();
    EXPECT_FALSE(ui->btnImport->isEnabled());
    hub->sent.clear();
    prompts.fileAnswer = "/files/c.custom";
    QMetaObject::invokeMethod(window.get(), "on_btnScanCustom_clicked");
    ASSERT_EQ(hub->sent.size(), 1);
    // The request carries the path just chosen, before any check has accepted it. The config part
    // stays off and empty because its box is not ticked.
    const ImportFilePara para = hub->sent.at(0).arg1.value<ImportFilePara>();
    EXPECT_FALSE(para.config);
    EXPECT_TRUE(para.custom);
    EXPECT_EQ(para.customFile, "/files/c.custom");
    EXPECT_TRUE(para.configFile.isEmpty());
    emit event->sig_checkFileResult(1, "/files/c.custom", true);
    EXPECT_TRUE(ui->btnImport->isEnabled());
    // Both boxes checked re-checks the pair; a missing config path disables Import.
    hub->sent.clear();
    // click() toggles the box and runs its handlers as a user's click would. The earlier valid
    // result for the custom file must not keep Import enabled once a config file is wanted as
    // well.
    ui->cbConfigFile->click();
    ASSERT_EQ(hub->sent.size(), 1);
    EXPECT_EQ(hub->sent.at(0).cmd, CMD_CHECK_IMPORT_FILE);
    EXPECT_FALSE(ui->btnImport->isEnabled());
    // A pair that does not fit together is reported by a signal of its own and has its own
    // warning.
    emit event->sig_fileModelNotMatched();
    EXPECT_TRUE(prompts.texts().contains("warning:ConfigAndCustomNotMatch"));
}

// Starting a search empties the table, and the selection label has to follow. Otherwise it would
// go on showing the 3 devices whose rows are gone.
TEST_F(MainWindowTest, SearchShowsNoSelectedDevicesWhileTheTableIsEmpty)
{
    addDevice("QS01", State::Connected);
    addDevice("QS02", State::Connected);
    addDevice("QS03", State::Offline);
    makeWindow();
    checkRows({"QS01", "QS02", "QS03"});
    FrmIpcQuilletForm *ui = window->form();
    ASSERT_EQ(ui->labSelected->text(), "Selected:3");

    click("btnSearchDevices");
    EXPECT_EQ(ui->labTotal->text(), "Total:0");
    EXPECT_EQ(ui->labSelected->text(), "Selected:0");
    EXPECT_TRUE(window->deviceTable()->checkedSerialNumbers().isEmpty());
    // Called directly to end the search that the click started.
    window->onSearchFinished();
}

// An import either succeeds or leaves the template as it was. Each unusable file must bring up the
// failure box, no success box, and no change to the values set before it.
TEST_F(MainWindowTest, ImportSettingsReportsAFileItCouldNotRead)
{
    makeWindow();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 3 KB of noise from a fixed seed, an empty file and a settings file of
    // another kind: none of them holds a parameter template.
    QByteArray noise;
    // A shift-and-xor generator with a fixed start value, so each run writes the same bytes. The
    // start must not be zero, because zero would stay zero through every step.
    quint32 state = 0x2545F491u;
    while (noise.size() < 3 * 1024) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        noise.append(char(state & 0xFF));
    }
    const struct {
        const char *name;
        QByteArray content;
    } unreadable[] = {
        {"noise.ini", noise},
        {"empty.ini", QByteArray()},
        {"other.ini", "[General]\nAutoSearch=1\n"},
    };
    for (const auto &file : unreadable) {
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file.content), file.content.size());
        out.close();
        // Set again for each file, so that an import which clears or overwrites part of the
        // template shows up in the checks below.
        paramTemplate().checkedItems[OTHER_CMD_SET_AUDIO] = true;
        paramTemplate().audio.inputVolume = 17;
        prompts.shown.clear();
        prompts.fileAnswer = path;
        QMetaObject::invokeMethod(window.get(), "on_btnImportSettings_clicked");
        EXPECT_FALSE(prompts.texts().contains("info:Import Settings Success!")) << file.name;
        EXPECT_TRUE(prompts.texts().contains("error:Import Settings Fail!"))
            << file.name << ": " << prompts.texts().join(", ").toStdString();
        // Nothing of the template changed.
        EXPECT_TRUE(paramTemplate().isChecked(OTHER_CMD_SET_AUDIO)) << file.name;
        EXPECT_EQ(paramTemplate().audio.inputVolume, 17) << file.name;
    }
}

// Goes through a failed export, a round trip, a refused file and cancelled dialogs. The steps
// share one window, and the later ones reuse the path of params.ini, so they cannot be reordered
// freely.
TEST_F(MainWindowTest, ExportSettingsReportsFailureWhenNothingWasWritten)
{
    makeWindow();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The folder does not exist, so the file cannot be created there. The export has to notice
    // this and not report success.
    prompts.fileAnswer = dir.filePath("missing-folder/params.ini");
    QMetaObject::invokeMethod(window.get(), "on_btnExportSettings_clicked");
    EXPECT_FALSE(QFile::exists(prompts.fileAnswer));
    EXPECT_FALSE(prompts.texts().contains("info:Export Settings Success!"));
    EXPECT_TRUE(prompts.texts().contains("error:Export Settings Fail!")) << prompts.texts().join(", ").toStdString();

    prompts.shown.clear();
    prompts.fileAnswer = dir.filePath("params.ini");
    QMetaObject::invokeMethod(window.get(), "on_btnExportSettings_clicked");
    EXPECT_TRUE(QFile::exists(prompts.fileAnswer));
    EXPECT_EQ(prompts.texts().last(), "info:Export Settings Success!");

    // Importing it back enables Apply Others when it holds a checked item.
    paramTemplate().checkedItems[OTHER_CMD_SET_OSD] = true;
    // The file is saved with the item ticked and the template is cleared afterwards. The tick that
    // enables Apply Others can then only come from the import.
    ASSERT_TRUE(saveParamTemplate(prompts.fileAnswer));
    paramTemplate().checkedItems.clear();
    prompts.shown.clear();
    QMetaObject::invokeMethod(window.get(), "on_btnImportSettings_clicked");
    EXPECT_EQ(prompts.texts().last(), "info:Import Settings Success!");
    EXPECT_TRUE(window->form()->btnApplyOthers->isEnabled());

    // A file that would overflow the settings parser is refused whole.
    prompts.shown.clear();
    paramTemplate().checkedItems.clear();
    // Replaces the good file. The valid OSDChecked line stands before the deeply nested value, so
    // an import that applied entries until it met the bad one would leave the item ticked, which
    // the last check of this step would catch.
    ASSERT_TRUE(apptest::writeFile(prompts.fileAnswer,
                                   "[CheckedItem]\nOSDChecked=1\nX=" + apptest::nestedListValue(100000) + "\n"));
    QMetaObject::invokeMethod(window.get(), "on_btnImportSettings_clicked");
    EXPECT_EQ(prompts.texts().last(), "error:Import Settings Fail!");
    EXPECT_FALSE(paramTemplate().isChecked(OTHER_CMD_SET_OSD));

    // Cancelled dialogs do nothing.
    prompts.shown.clear();
    // An empty path is how the file dialogs report a cancel.
    prompts.fileAnswer.clear();
    QMetaObject::invokeMethod(window.get(), "on_btnExportSettings_clicked");
    QMetaObject::invokeMethod(window.get(), "on_btnImportSettings_clicked");
    // The list holds just the two dialogs with their filters, so neither a success nor a failure
    // box followed.
    EXPECT_EQ(prompts.texts(), (QStringList{"save:Parameter File (*.ini)", "open:Parameter File (*.ini)"}));
}
