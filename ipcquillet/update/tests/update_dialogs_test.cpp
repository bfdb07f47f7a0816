// The update dialogs offscreen: the progress table of the download dialog
// against a stand-in client in its own thread, its close and failure paths,
// and the links of the About and compatibility dialogs.
#include "app_event.h"
#include "app_values.h"
#include "frm_about.h"
#include "frm_mismatch.h"
#include "frm_upgrade.h"
#include "quimodal_seam.h"
#include "tool_ota.h"
#include "wait/wait_until.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

// Stands in for the update client: the dialog calls these by name, which
// finds this class's methods first.
class StandInClient : public ToolOTA
{
    Q_OBJECT
  public:
    Q_INVOKABLE void startUpgrade() { ++starts; }
    Q_INVOKABLE void stopUpgrade() { ++stops; }
    Q_INVOKABLE bool install()
    {
        ++installs;
        return installResult.load();
    }

    // The methods count in the client's thread while the test reads in the main one, so the
    // counters are atomic.
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> installs{0};
    // False unless a test sets it before the package is reported complete, so by default an
    // installation is refused.
    std::atomic<bool> installResult{false};
};

class UrlCatcher : public QObject
{
    Q_OBJECT
  public slots:
    // QDesktopServices calls this by its name, given as text to setUrlHandler, so it has to stay a
    // slot with this signature.
    void open(const QUrl &url) { urls.append(url); }

  public:
    QList<QUrl> urls;
};

namespace
{
class UpgradeDialog : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The result is not checked, because only the thread is needed here: it runs even when
        // open refuses the feed URL.
        client_.open(QStringLiteral("IPCQuillet"), QStringLiteral("x64"), false, 120000, 43200000);
        dialog_ = new FrmUpgrade(nullptr, &client_);
        bar_ = dialog_->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        ASSERT_NE(bar_, nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, as it holds a pointer to the client. The answerer is cleared
        // because it refers to local variables of the finished test.
        delete dialog_;
        QUIModalSeam::setAnswerer({});
        client_.close();
    }
    // Emits from the main thread, where the dialog lives too, so its handler has run when this
    // returns and the tests can look at the bar right away.
    void report(double total, double now) { emit client_.sig_downloadProgress(total, now); }

    StandInClient client_;
    FrmUpgrade *dialog_ = nullptr;
    QProgressBar *bar_ = nullptr;
};

TEST_F(UpgradeDialog, ShowingStartsTheDownloadAndTheFormMatches)
{
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("IPCQuillet"));
    EXPECT_EQ(dialog_->findChild<QLabel *>(QStringLiteral("QUILabTitle"))->text(), QStringLiteral("Download"));
    EXPECT_TRUE(dialog_->findChild<QLabel *>(QStringLiteral("QUILabIco"))->isHidden());
    EXPECT_EQ(bar_->value(), 0);
    dialog_->show();
    // The dialog's call reaches the client in another thread, so the count rises a little later.
    // The check below reports a timeout.
    quillet::test::waitUntil([this] { return client_.starts.load() == 1; }, 5000);
    EXPECT_EQ(client_.starts.load(), 1);
}

TEST_F(UpgradeDialog, ProgressTableAsksForTheInstallationOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        double total;
        double now;
        int bar;
        int installs;
    };
    // All rows go to the same dialog, and installs is the running count, so the 1 in the last row
    // means no second request. The bar cuts off instead of rounding: 250 of 1000 gives 25, and
    // 999.9 of 1000 gives 99. Only equal amounts above zero give 100 and ask for the installation.
    const Step steps[] = {
        {0, 0, 0, 0}, // nothing known yet: no division, no install
        {0, 500, 0, 0},       {nan, nan, 0, 0},     {1000, nan, 0, 0},    {1000, 250, 25, 0},
        {1000, 999.9, 99, 0}, {1000, 1000, 100, 1}, {1000, 1000, 100, 1}, // asked once only
    };
    for (const Step &step : steps) {
        report(step.total, step.now);
        EXPECT_EQ(bar_->value(), step.bar) << step.total << "/" << step.now;
        // Read without waiting: the row holds only if install has already run in the client's
        // thread by the time report returns.
        EXPECT_EQ(client_.installs.load(), step.installs) << step.total << "/" << step.now;
    }
}

TEST_F(UpgradeDialog, RefusedInstallationKeepsTheDialogOpen)
{
    QSignalSpy exit(AppEvent::Instance(), &AppEvent::sig_exitProgram);
    dialog_->show();
    report(4096, 4096);
    EXPECT_EQ(client_.installs.load(), 1);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(bar_->value(), 100);
    EXPECT_TRUE(exit.isEmpty());
}

TEST_F(UpgradeDialog, InstalledPackageEndsTheProgramAndClosesTheDialog)
{
    // Has to be set before the report, since install reads it during that call.
    client_.installResult = true;
    QSignalSpy exit(AppEvent::Instance(), &AppEvent::sig_exitProgram);
    dialog_->show();
    report(4096, 4096);
    EXPECT_EQ(exit.size(), 1);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(client_.stops.load(), 1) << "closing stops the client";
}

TEST_F(UpgradeDialog, CloseButtonAsksAndOnlyYesStops)
{
    QStringList asked;
    int answer = QMessageBox::No;
    // Answers the boxes in place of the user. It reads answer by reference, so changing the
    // variable below changes the reply to the second click.
    QUIModalSeam::setAnswerer([&](QDialog *box) {
        asked.append(box->findChildren<QLabel *>().isEmpty() ? QString() : QStringLiteral("asked"));
        return answer;
    });
    dialog_->show();
    QPushButton *close = dialog_->findChild<QPushButton *>(QStringLiteral("btnMenuClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(dialog_->isVisible());
    // After No the download must go on, so the client has not been told to stop.
    EXPECT_EQ(client_.stops.load(), 0);
    answer = QMessageBox::Yes;
    close->click();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(client_.stops.load(), 1);
}

TEST_F(UpgradeDialog, FailedDownloadShowsTheErrorAndCloses)
{
    int boxes = 0;
    QUIModalSeam::setAnswerer([&](QDialog *) {
        ++boxes;
        // Only the number of boxes matters here; the error box offers no choice that the test
        // depends on.
        return 0;
    });
    dialog_->show();
    emit client_.sig_abortUpgrade();
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(client_.stops.load(), 1);
}

// Serves both dialogs, which have a link label of the same name. A failed ASSERT leaves only this
// function, so the caller still tries the other dialog.
template <typename Dialog> void expectCheckLinkAsksTheClient(const char *dialogName)
{
    Dialog dialog;
    dialog.show();
    QLabel *link = dialog.template findChild<QLabel *>(QStringLiteral("labelCheckUpgrade"));
    ASSERT_NE(link, nullptr) << dialogName;
    // The trailing space belongs to the expected value.
    EXPECT_EQ(link->property("class").toString(), QStringLiteral("clickable ")) << dialogName;
    // Watches from before the first press, so a query wrongly started by the right button would be
    // counted too.
    QSignalSpy notify(ToolOTA::Instance(), &ToolOTA::sig_lastestVersionNotify);
    QTest::mousePress(link, Qt::RightButton);
    // Runs the event loop for a moment, to give a wrongly queued query time to be answered before
    // the check.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible()) << dialogName << ": a right press does nothing";
    EXPECT_TRUE(notify.isEmpty()) << dialogName;
    QTest::mousePress(link, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()) << dialogName;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialogName;
    // The client answers later, to the main window; it has no feed here.
    ASSERT_TRUE(notify.wait(5000)) << dialogName;
    // The second argument marks an answer to a query the user asked for.
    EXPECT_TRUE(notify.at(0).at(1).toBool()) << dialogName;
}

TEST(UpdateLinks, CheckForUpdatesClosesTheDialogAndQueriesTheClient)
{
    expectCheckLinkAsksTheClient<FrmAbout>("FrmAbout");
    expectCheckLinkAsksTheClient<FrmMismatch>("FrmMismatch");
}

TEST(UpdateLinks, AboutShowsTheVersionAndOpensTheLicenceFolder)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString savedLicenses = licensesPath;
    // The spaces test that the path survives being turned into a URL and back. The saved value is
    // restored below because this variable is shared by the whole program.
    licensesPath = QStringLiteral("/opt/ipcquillet/Open Source Software Licenses");
    FrmAbout dialog;
    EXPECT_TRUE(
        dialog.findChild<QLabel *>(QStringLiteral("labelVersion"))->text().startsWith(QStringLiteral("Version: ")));
    dialog.show();
    QTest::mousePress(dialog.findChild<QLabel *>(QStringLiteral("labelOPSSL")), Qt::LeftButton);
    // The handler and the path are put back before the first ASSERT, which could leave the test
    // early while Qt still pointed to the local catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    licensesPath = savedLicenses;
    ASSERT_EQ(catcher.urls.size(), 1);
    // The licence folder itself, whatever the spelling of the URL.
    ASSERT_TRUE(catcher.urls.at(0).isLocalFile()) << qPrintable(catcher.urls.at(0).toString());
    EXPECT_EQ(QDir::cleanPath(catcher.urls.at(0).toLocalFile()),
              QStringLiteral("/opt/ipcquillet/Open Source Software Licenses"));
    EXPECT_FALSE(dialog.isVisible());
}
} // namespace

#include "update_dialogs_test.moc"
