// The main window's services and frame: version notices, language switch,
// packet-capture question, label hand-off, power and session events, the
// busy state, results in rows and boxes, and the filter's clear button.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include "app_values.h"
#include "frm_ipc_quillet_form.h"
#include "label_designer.h"
#include "main_window_fixture.h"
#include "program_closing.h"
#include "session_power_watch.h"
#include "setup_config.h"
#include "tool_ota.h"
#include "transfer_threads.h"
#include "update_client_hooks.h"
#include "update_client_wiring.h"
#include "wait/wait_until.h"

namespace
{
// Takes the place of the label designer and writes its calls into one list in the order they come,
// so a test compares them as plain text. The list is static because the test's factory hides the
// object in a function static that the test body cannot name.
class RecordingDesigner : public LabelDesigner
{
  public:
    void setLabelData(const LabelPrintData &data) override
    {
        // Text, serial number and MAC are joined by single blanks: with only "QR Code" filled in,
        // the entry is "data QR Code" and two trailing blanks.
        calls << "data " + data.qrText + " " + data.serialNumber + " " + data.mac;
    }
    void print() override { calls << "print"; }
    void showDialog() override { calls << "show"; }
    static QStringList calls;
};
QStringList RecordingDesigner::calls;
} // namespace

TEST_F(MainWindowTest, VersionNoticesTable)
{
    appVersionText = "V2.1.0.0";
    int stopAutoCheck = 0;
    UpdateClientHooks::stopAutoCheck() = [&] { ++stopAutoCheck; };
    const struct {
        const char *version;
        bool active;
        QStringList expected;
    } cases[] = {
        {"v2.0.9.9", true, {"tip:This is the lastest version."}},
        {"v2.0.9.9", false, {}},
        {"V2.1.0.0", true, {"tip:This is the lastest version."}},
        {"", true, {"tip:Check for updates fail!"}},
        {"", false, {}},
        {"V2.1.0.1", false, {"question:A new version has been detected. Do you want to upgrade ?"}},
        {"V3.0.0.0", true, {"question:A new version has been detected. Do you want to upgrade ?"}},
    };
    makeWindow();
    int newer = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.active ? " active" : " passive"));
        prompts.shown.clear();
        window->onReceiveLastestAppVersion(QString::fromLatin1(c.version), c.active);
        EXPECT_EQ(prompts.texts(), c.expected);
        if (!c.expected.isEmpty() && c.expected.first().startsWith("question"))
            ++newer;
    }
    EXPECT_EQ(stopAutoCheck, newer);

    // Yes opens the download dialog; a notice while the question is open is dropped.
    prompts.shown.clear();
    prompts.questionAnswer = QMessageBox::Yes;
    // Sends a second notice from inside the question, while it is still unanswered. If the window
    // took that notice, question would call itself without end; dropped, the list holds one
    // question and the form opened by Yes.
    struct NestedPrompts : RecordingPrompts {
        FrmIpcQuillet *window = nullptr;
        int question(const QString &title, const QString &text) override
        {
            window->onReceiveLastestAppVersion("V9.0.0.0", true);
            return RecordingPrompts::question(title, text);
        }
    } nested;
    nested.window = window.get();
    nested.questionAnswer = QMessageBox::Yes;
    MainWindowPrompts::install(&nested);
    window->onReceiveLastestAppVersion("V3.0.0.0", true);
    EXPECT_EQ(nested.texts(),
              (QStringList{"question:A new version has been detected. Do you want to upgrade ?", "form:"}));
    EXPECT_EQ(nested.shown.last().title.toInt(), int(MainWindowPrompts::Form::Upgrade));
    MainWindowPrompts::install(&prompts);
    // The hook holds a reference to the local counter and would outlive it.
    UpdateClientHooks::stopAutoCheck() = nullptr;
}

// Joins window and client through connectUpdateClient instead of filling the hooks by hand. Both
// hooks must then hold a function, and a notice emitted by the client must end as the window's
// question.
TEST_F(MainWindowTest, UpdateClientNoticesReachTheWindowAndItsCallsReachTheClient)
{
    appVersionText = "V2.1.0.0";
    makeWindow();
    connectUpdateClient(window.get());
    ASSERT_TRUE(UpdateClientHooks::stopAutoCheck());
    ASSERT_TRUE(UpdateClientHooks::stopUpgrade());
    prompts.questionAnswer = QMessageBox::No;
    emit ToolOTA::Instance()->sig_lastestVersionNotify(QStringLiteral("V3.0.0.0"), true);
    // Queued: nothing before the event loop runs.
    EXPECT_TRUE(prompts.shown.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.texts(), QStringList{"question:A new version has been detected. Do you want to upgrade ?"});
    UpdateClientHooks::stopAutoCheck() = nullptr;
    UpdateClientHooks::stopUpgrade() = nullptr;
}

// Language 1 is current. Choosing it again asks nothing, another one asks first, and No leaves the
// setting and the tick as they were. Number 7 has no entry in the two-item menu and is ignored, so
// the count of prompts stays at 1.
TEST_F(MainWindowTest, LanguageSwitchAsksOnlyForAnotherLanguage)
{
    SetupConfig::language = 1;
    makeWindow();
    QMenu *languages = window->form()->btnMenuMore->menu()->actions().first()->menu();
    ASSERT_NE(languages, nullptr);
    const QList<QAction *> actions = languages->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions.at(1)->isChecked());
    window->changeLanguage(1);
    EXPECT_TRUE(prompts.shown.isEmpty());
    prompts.questionAnswer = QMessageBox::No;
    actions.at(0)->trigger();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().text,
              "Modifying language requires restarting the application. Do you want to continue?");
    EXPECT_EQ(SetupConfig::language, 1);
    // The user's tick on Chinese is undone.
    EXPECT_TRUE(actions.at(1)->isChecked());
    EXPECT_FALSE(actions.at(0)->isChecked());
    window->changeLanguage(7);
    EXPECT_EQ(prompts.shown.size(), 1);
}

// The setting decides: with enableBCSearch at 1 the capture failure stays silent, with 0 it asks,
// and the answer No keeps it at 0.
TEST_F(MainWindowTest, PacketCaptureQuestionOnlyWithoutBroadcastSearch)
{
    makeWindow();
    SetupConfig::enableBCSearch = 1;
    window->onNpcapStartupException();
    EXPECT_TRUE(prompts.shown.isEmpty());
    SetupConfig::enableBCSearch = 0;
    prompts.questionAnswer = QMessageBox::No;
    window->onNpcapStartupException();
    EXPECT_EQ(prompts.texts(), QStringList{"question:Search service exception. Whether to enable broadcast search?"});
    EXPECT_EQ(SetupConfig::enableBCSearch.load(), 0);
}

// The QR text is the third addDevice argument, or the fourth when the third is empty: QL01 gives
// CLOUD01, QL02 gives P2PQR02. With no row checked, printing only warns, while the printer menu
// still opens the designer with a sample text.
TEST_F(MainWindowTest, LabelDataGoesToTheDesigner)
{
    RecordingDesigner::calls.clear();
    LabelDesigner::factory() = [](QWidget *) -> LabelDesigner * {
        static RecordingDesigner designer;
        return &designer;
    };
    addDevice("QL01", State::Connected, "", "CLOUD01", "02:00:00:00:00:01");
    addDevice("QL02", State::Connected, "P2PQR02", "CLOUD02", "02:00:00:00:00:02");
    makeWindow();

    QMetaObject::invokeMethod(window.get(), "on_btnLabelPrint_clicked");
    EXPECT_EQ(prompts.texts(), QStringList{"warning:Please select device!"});
    QMetaObject::invokeMethod(window.get(), "on_btnMenuPrinter_clicked");
    EXPECT_EQ(RecordingDesigner::calls, (QStringList{"data QR Code  ", "show"}));

    RecordingDesigner::calls.clear();
    checkRows({"QL01"});
    QMetaObject::invokeMethod(window.get(), "on_btnLabelPrint_clicked");
    EXPECT_EQ(RecordingDesigner::calls, (QStringList{"data CLOUD01 QL01 02:00:00:00:00:01", "print"}));
    RecordingDesigner::calls.clear();
    checkRows({"QL02"});
    QMetaObject::invokeMethod(window.get(), "on_btnMenuPrinter_clicked");
    EXPECT_EQ(RecordingDesigner::calls, (QStringList{"data P2PQR02 QL02 02:00:00:00:00:02", "show"}));
    window.reset();
    LabelDesigner::factory() = nullptr;
}

TEST_F(MainWindowTest, PowerAndSessionEvents)
{
    makeWindow();
    // The tests run without a system bus.
    EXPECT_FALSE(window->sessionWatch()->isActive());
    window->show();
    emit window->sessionWatch()->sig_suspending();
    EXPECT_TRUE(window->isMinimized());
    emit window->sessionWatch()->sig_resumed();
    EXPECT_FALSE(window->isMinimized());
    emit window->sessionWatch()->sig_sessionLocked();
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(MainWindowTest, BusyStateAndResults)
{
    addDevice("QC01", State::Connected);
    addDevice("QC02", State::Connected);
    addDevice("QC03", State::Offline);
    makeWindow();
    // False disables the window and true enables it. The calls are not counted: one true undoes
    // two false.
    window->setWindowBusy(false);
    window->setWindowBusy(false);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(FrmIpcQuillet::windowBusyState());
    window->setWindowBusy(true);
    EXPECT_TRUE(window->isEnabled());

    emit IPCEvent::Instance()->sig_cmdResult(QString(), "UpgradeBatchBusy", true);
    EXPECT_EQ(prompts.texts(), QStringList{"tip:UpgradeBatchBusy"});

    FrmIpcQuilletForm *ui = window->form();
    QToolButton *clear = ui->lineEditFilter->findChild<QToolButton *>();
    ASSERT_NE(clear, nullptr);
    ui->lineEditFilter->setText("QA");
    EXPECT_FALSE(clear->isHidden());
    clear->click();
    EXPECT_TRUE(ui->lineEditFilter->text().isEmpty());
    EXPECT_TRUE(clear->isHidden());

    // The counters follow the table, however its rows were ticked.
    EXPECT_EQ(ui->labTotal->text(), "Total:3");
    EXPECT_EQ(ui->labSelected->text(), "Selected:0");
    // checkRows replaces the earlier ticks: after two rows, ticking QC02 alone gives 1 and not 3.
    // The offline row QC03 counts like a connected one.
    checkRows({"QC01", "QC03"});
    EXPECT_EQ(ui->labSelected->text(), "Selected:2");
    checkRows({"QC02"});
    EXPECT_EQ(ui->labSelected->text(), "Selected:1");
}

// The window shown, its closing counted instead of quitting, and a camera
// taking its firmware: a transfer thread that has not ended.
class ClosingTest : public MainWindowTest
{
  protected:
    // ProgramClosing is one shared object, so it is reset before the quit counter is set. The
    // transfer thread runs nothing but its event loop and therefore lasts until endTransfer.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ProgramClosing::instance().resetForTest();
        ProgramClosing::instance().setQuit([this] { ++quits; });
        makeWindow();
        window->show();
        transfer.start();
        TransferThreads::add(&transfer, QStringLiteral("QB-BURNING"));
    }
    // The thread has to be over before the fixture goes: Qt aborts the program when a running
    // QThread is destroyed.
    void TearDown() override
    {
        endTransfer();
        ProgramClosing::instance().resetForTest();
        MainWindowTest::TearDown();
    }
    // Leaves the event loop, blocks until the thread is done and only then takes it off the list.
    // The first test calls it before TearDown does so again; quit and wait return at once for a
    // thread that has ended.
    void endTransfer()
    {
        transfer.quit();
        transfer.wait();
        TransferThreads::remove(&transfer);
    }

    int quits = 0;
    QThread transfer;
};

TEST_F(ClosingTest, TheWindowWaitsOnScreenForTransfersToEnd)
{
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "the window must stay while the program closes";
    EXPECT_TRUE(window->form()->label_title->text().contains("closing"))
        << qPrintable(window->form()->label_title->text());
    EXPECT_FALSE(window->form()->widgetCenter->isEnabled());
    EXPECT_TRUE(window->form()->btnMenuClose->isEnabled());
    // The condition cannot come true, so the wait runs its full length and gives a premature quit
    // time to show up.
    quillet::test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(quits, 0) << "quit while a camera still burns its flash";

    // The transfer ends: the program quits, the window still shown.
    endTransfer();
    ASSERT_TRUE(quillet::test::waitUntil([this] { return quits == 1; }));
    EXPECT_TRUE(window->isVisible());
}

// The transfer is still running here: the second close, given with btnMenuClose, does not wait for
// it. TearDown ends the thread.
TEST_F(ClosingTest, ClosingAgainQuitsAtOnce)
{
    window->close();
    window->form()->btnMenuClose->click();
    EXPECT_TRUE(quillet::test::waitUntil([this] { return quits == 1; }));
    EXPECT_TRUE(window->isVisible());
}
