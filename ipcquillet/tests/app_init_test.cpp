// AppInit's own steps and the program-wide pieces around it: the start and
// stop order of the registered parts, the account settings and their
// credentials file, the style sheet, translations, the idle cursor and the
// build stamp.
#include "account_settings.h"
#include "app_init.h"
#include "app_lifecycle.h"
#include "app_test_environment.h"
#include "app_values.h"
#include "log_capture.h"
#include "password_protector.h"
#include "setup_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{

// Compile-time checks, so a renumbering that upsets the shutdown order breaks the build. The
// comparisons are strict and chained, so the six stop numbers differ from each other and two of
// these parts cannot tie.
static_assert(StopOrder::UpdateClient < StopOrder::SearchWorker && StopOrder::SearchWorker < StopOrder::SetupWorker &&
                  StopOrder::SetupWorker < StopOrder::DaemonPool && StopOrder::DaemonPool < StopOrder::UpgradeThreads &&
                  StopOrder::UpgradeThreads < StopOrder::NetSdkWorker,
              "the NetSDK worker releases the libraries last");
// CommandWorkers is one number shared by several parts, so this fixes the order between the groups
// but not inside that group.
static_assert(StartOrder::NetSdkWorker < StartOrder::SearchWorker &&
                  StartOrder::SearchWorker < StartOrder::CommandWorkers &&
                  StartOrder::CommandWorkers < StartOrder::UpdateClient,
              "workers start before the update client");

// A part registered at load time, as the workers do.
std::atomic<int> registrarRuns{0};
// Built during static initialization, before main runs. The lambda is merely stored then; the
// counter rises when the program-wide list is started. There is no stop step.
const LifecycleRegistrar loadTimePart(
    "load-time part", StartOrder::UpdateClient, [] { ++registrarRuns; }, StopOrder::UpdateClient, nullptr);

// Works on an AppLifecycle of its own instead of the program-wide instance, so load-time parts
// such as the one above do not show up in the expected lists.
class Lifecycle : public ::testing::Test
{
  protected:
    // Registers a part whose steps do nothing but log themselves. With withStart false the part
    // gets an empty start step, as for a part that is merely stopped.
    void addPart(const char *name, int startOrder, int stopOrder, bool withStart = true)
    {
        // The steps keep this and the bare name pointer, not a copy of the text, so name must
        // outlive lifecycle_. The callers pass string literals.
        lifecycle_.addPart(name, startOrder,
                           withStart
                               ? AppLifecycle::Step([this, name] { ran_.push_back(std::string("start ") + name); })
                               : AppLifecycle::Step(),
                           stopOrder, [this, name] { ran_.push_back(std::string("stop ") + name); });
    }
    AppLifecycle lifecycle_;
    // One entry per step run, in running order. Comparing the whole list therefore checks order,
    // missing steps and repeated steps at once.
    std::vector<std::string> ran_;
};

TEST_F(Lifecycle, StartsAndStopsInTheirOwnOrders)
{
    // Registered in no particular order, as files load.
    addPart("update client", StartOrder::UpdateClient, StopOrder::UpdateClient);
    addPart("netsdk", StartOrder::NetSdkWorker, StopOrder::NetSdkWorker);
    // Three parts share the start number CommandWorkers. On a tie the expected order is that of
    // registration, so the daemon pool starts before the setup worker although it stops after it.
    addPart("daemon pool", StartOrder::CommandWorkers, StopOrder::DaemonPool);
    addPart("search", StartOrder::SearchWorker, StopOrder::SearchWorker);
    addPart("setup worker", StartOrder::CommandWorkers, StopOrder::SetupWorker);
    // Has no start step, so the wanted list holds a stop entry for it without a start entry: a
    // part is stopped once startAll has run, whether or not it had something to start.
    addPart("upgrade threads", StartOrder::CommandWorkers, StopOrder::UpgradeThreads, false);

    lifecycle_.startAll();
    lifecycle_.stopAll();
    lifecycle_.stopAll(); // aboutToQuit and a second call: each part stops once

    // Five starts and six stops. The stop half is not the reverse of the start half, because the
    // two orders are separate numbers: search starts second and also stops second.
    const std::vector<std::string> want = {
        "start netsdk",        "start search",         "start daemon pool", "start setup worker",
        "start update client", "stop update client",   "stop search",       "stop setup worker",
        "stop daemon pool",    "stop upgrade threads", "stop netsdk",
    };
    EXPECT_EQ(ran_, want);
}

TEST_F(Lifecycle, NothingStartedNothingStopped)
{
    // This part would log a stop if its step ran. Without an earlier startAll, stopAll must pass
    // over it, so cleanup never meets a worker that was not set up.
    addPart("search", StartOrder::SearchWorker, StopOrder::SearchWorker);
    lifecycle_.stopAll();
    EXPECT_TRUE(ran_.empty());
}

// Uses the real singletons, so the program's registered start steps run in this process and their
// effects last beyond this test.
TEST(AppInitStart, RunsTheProgramListAndSetsTheVersionText)
{
    bool listed = false;
    for (const char *name : AppLifecycle::instance().startSequence()) {
        // The names are plain char pointers. Going through std::string compares the characters,
        // where == on the pointers would compare addresses.
        listed = listed || std::string(name) == "load-time part";
    }
    EXPECT_TRUE(listed);
    QCoreApplication::setApplicationVersion(QStringLiteral(IPCQUILLET_VERSION));
    AppInit::Instance()->start();
    // The counter is never reset. Since a part starts once per process, 1 also holds when the test
    // is repeated or something earlier has already called start().
    EXPECT_EQ(registrarRuns.load(), 1);
    EXPECT_EQ(appVersionText, QStringLiteral("V2.0.0.83"));
    EXPECT_EQ(appArch, QStringLiteral("x64"));
    // Stopping does not arm the parts again: the start() after it must leave the counter at 1.
    AppInit::Instance()->stop();
    AppInit::Instance()->start();
    EXPECT_EQ(registrarRuns.load(), 1) << "a part starts once";
}

// AccountSettings keeps its values in static state, so they are reset both before and after each
// test; otherwise an overridden account would leak into whatever runs next.
class Accounts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        AccountSettings::resetToDefaults();
        path_ = apptest::appFolder() + QStringLiteral("/config/credentials.ini");
        QFile::remove(path_);
    }
    void TearDown() override
    {
        AccountSettings::resetToDefaults();
        // The default secrets and those the tests write into the file. A test that brings in
        // another secret has to add it here, or its appearance in the log goes unnoticed.
        for (const char *secret : {"580371", "Tq7!mW2#vZ9@pL4x", "90264817", "Ry2Cr7UfMh6WlB4w", "site-secret",
                                   "gb-secret", "ota-secret", "builtin-secret"}) {
            EXPECT_FALSE(log_.contains(QLatin1String(secret))) << secret;
        }
    }
    QString path_;
    // A member, so it exists before SetUp runs and still holds the messages when TearDown searches
    // them.
    apptest::LogCapture log_;
    // A fixed key of 32 bytes. Loads within a test share it, which lets a second load read what
    // the first one protected.
    const PasswordProtector protector_{QByteArray(32, 'k')};
};

TEST_F(Accounts, DefaultsWithoutFile)
{
    // A missing file counts as success: the settings simply stay at their defaults.
    EXPECT_TRUE(AccountSettings::loadCredentials(path_, protector_));
    EXPECT_EQ(AccountSettings::defaultDeviceUser(), QStringLiteral("admin"));
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), QStringLiteral("580371"));
    EXPECT_EQ(AccountSettings::builtInDeviceUser(), QStringLiteral("Wk#7rP!e"));
    EXPECT_EQ(AccountSettings::builtInDevicePassword(), QStringLiteral("Tq7!mW2#vZ9@pL4x"));
    EXPECT_EQ(AccountSettings::defaultGb28181Password(), QStringLiteral("90264817"));
    // Qt treats a null and an empty QString as equal, so this accepts either form of "no host".
    EXPECT_EQ(AccountSettings::firmwareServerHost(), QString());
    EXPECT_EQ(AccountSettings::firmwareServerUser(), QStringLiteral("ota"));
    EXPECT_EQ(AccountSettings::firmwareServerPassword(), QStringLiteral("Ry2Cr7UfMh6WlB4w"));
    EXPECT_FALSE(QFile::exists(path_)) << "no file is made when none is given";
}

TEST_F(Accounts, CredentialsFileOverridesAndIsProtected)
{
    // Gives part of the keys on purpose. The built-in user and the firmware user are left out, so
    // their defaults must survive next to overridden passwords.
    ASSERT_TRUE(apptest::writeFile(path_, "[Credentials]\n"
                                          "DefaultDeviceUser=operator\n"
                                          "DefaultDevicePassword=site-secret\n"
                                          "BuiltInDevicePassword=builtin-secret\n"
                                          "DefaultGb28181Password=gb-secret\n"
                                          "FirmwareServerHost=fw.example.invalid\n"
                                          "FirmwareServerPassword=ota-secret\n"
                                          "Unknown=kept\n"));
    ::chmod(QFile::encodeName(path_).constData(), 0644);
    // One call does two jobs: it takes over the plain values and rewrites the file with the
    // secrets protected. The members checked next hold the readable text, not the protected form.
    ASSERT_TRUE(AccountSettings::loadCredentials(path_, protector_));
    EXPECT_EQ(AccountSettings::defaultAccount(), qMakePair(QStringLiteral("operator"), QStringLiteral("site-secret")));
    EXPECT_EQ(AccountSettings::builtInDeviceUser(), QStringLiteral("Wk#7rP!e"));
    EXPECT_EQ(AccountSettings::builtInDevicePassword(), QStringLiteral("builtin-secret"));
    EXPECT_EQ(AccountSettings::defaultGb28181Password(), QStringLiteral("gb-secret"));
    EXPECT_EQ(AccountSettings::firmwareServerHost(), QStringLiteral("fw.example.invalid"));
    EXPECT_EQ(AccountSettings::firmwareServerPassword(), QStringLiteral("ota-secret"));

    // Secrets now protected in the file, names and unknown keys as they were.
    const QByteArray text = apptest::readFile(path_);
    // Searches the raw bytes of the file for each secret as it was typed. User names are not
    // protected, which is why "operator" is expected to remain readable.
    for (const char *secret : {"site-secret", "builtin-secret", "gb-secret", "ota-secret"}) {
        EXPECT_FALSE(text.contains(secret)) << secret;
    }
    EXPECT_TRUE(text.contains("operator"));
    EXPECT_TRUE(text.contains("Unknown=kept"));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. The file was set to 0644
    // above, so 0600 can come only from the load.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next start reads the protected values.
    AccountSettings::resetToDefaults();
    // The members were reset first, so the values compared below must have come out of the
    // protected file.
    ASSERT_TRUE(AccountSettings::loadCredentials(path_, protector_));
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), QStringLiteral("site-secret"));
    EXPECT_EQ(AccountSettings::firmwareServerPassword(), QStringLiteral("ota-secret"));

    // Another user's key: defaults stay, a warning names the key only.
    AccountSettings::resetToDefaults();
    // A value that cannot be unprotected does not fail the load. Each key stands alone: the
    // passwords fall back, while the plain user name is still read, giving "operator" with the
    // default password.
    ASSERT_TRUE(AccountSettings::loadCredentials(path_, PasswordProtector(QByteArray(32, 'z'))));
    EXPECT_EQ(AccountSettings::defaultDevicePassword(), QStringLiteral("580371"));
    EXPECT_EQ(AccountSettings::defaultDeviceUser(), QStringLiteral("operator"));
    EXPECT_TRUE(log_.contains(QStringLiteral("credential DefaultDevicePassword cannot be unprotected")));
}

TEST_F(Accounts, DefaultAccountIsReadWhole)
{
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // The lambda holds stop and torn by reference, so the thread must have ended before these
    // locals go out of scope.
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const auto account = AccountSettings::defaultAccount();
            if (account.first.mid(1) != account.second.mid(1)) {
                ++torn;
            }
        }
    });
    reader->start();
    for (int i = 0; i < 20000; ++i) {
        // Both halves carry the same number, so a pair from one call agrees after its first
        // letter: u17 and p17 both leave 17, while u18 next to p17 would not match.
        AccountSettings::setDefaultAccount(QStringLiteral("u%1").arg(i), QStringLiteral("p%1").arg(i));
    }
    // The order matters: the flag ends the loop, wait() lets the thread finish, and then it may be
    // deleted. Destroying a QThread that still runs aborts the program. The counter is compared
    // after that, on the test's own thread.
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_EQ(torn.load(), 0);
}

TEST(StyleSheet, ResourceCarriesPaletteVocabularyAndItsImages)
{
    loadStyleSheet(styleSheetPath);
    EXPECT_EQ(currentStyleSheet, QStringLiteral(":/ipcquillet.css"));
    // Read back from the application, so the checks below look at the sheet in force and not
    // merely at the file's text.
    const QString sheet = qApp->styleSheet();
    // These are plain substring searches: they show that a text occurs somewhere in the sheet, not
    // which rule uses it. The blank inside the clickable selector counts, since a QSS attribute
    // selector compares the full value.
    for (const char *needle : {"#0d1421",
                               "#b1b1b1",
                               "#101825",
                               "#cacaca",
                               "#24344c",
                               "#4cb1b1b1",
                               "#747474",
                               "#4c24344c",
                               "[form=\"titleBar\"]",
                               "[form=\"titleBar2\"]",
                               "[form=\"toolBar\"]",
                               "[form=\"context\"]",
                               "[form=\"context2\"]",
                               "[func=\"fold\"]",
                               "[func=\"clear\"]",
                               "[class=\"danger\"]",
                               "[class=\"warning\"]",
                               "[class=\"success\"]",
                               "[class=\"important\"]",
                               "#ae2a37",
                               "[class=\"close\"]",
                               "#ac1a1f",
                               "[class=\"plus\"]",
                               "[class=\"minus\"]",
                               "[class=\"textBtn\"]",
                               "#2c7dce",
                               "[class=\"clickable \"]",
                               "[class=\"videoWindow\"]",
                               "#btnPtzFocusLock",
                               "#btnCallPresetPos",
                               "ToggleSwitch::indicator"}) {
        EXPECT_TRUE(sheet.contains(QLatin1String(needle))) << needle;
    }
    // Every picture the sheet names is in the resources.
    const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    int images = 0;
    // The colon must follow the bracket directly, so url(:/a.png) yields ":/a.png", while a quoted
    // path or one outside the resources is not matched. The loop header counts the matches.
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++images) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);
    }
    // Without a lower bound the loop above would pass just as well if the pattern matched nothing.
    EXPECT_GT(images, 20);
    // The style sheet belongs to the whole application, so it is cleared for the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

TEST(StyleSheet, BytesBeforeNulAndMissingFile)
{
    const QString path = apptest::appFolder() + QStringLiteral("/sheet.css");
    // Starting from a QByteArray makes + '\0' append a real zero byte. Had the text been a single
    // literal, conversion from a C string would have ended at that byte and "garbage" would never
    // reach the file.
    ASSERT_TRUE(apptest::writeFile(path, QByteArray("QLabel { color: red; }") + '\0' + "garbage"));
    loadStyleSheet(path);
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    // A missing file leaves the applied sheet alone, yet the path is still recorded. Afterwards
    // currentStyleSheet names a file whose content is not the one in force.
    loadStyleSheet(apptest::appFolder() + QStringLiteral("/missing.css"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    EXPECT_TRUE(currentStyleSheet.endsWith(QStringLiteral("/missing.css")));
    qApp->setStyleSheet(QString());
}

TEST(Translations, LanguageChoosesCatalogues)
{
    SetupConfig::language = 0;
    AppInit::Instance()->initLanguage();
    // With language 0 the Chinese catalogue answers, keyed by the English source text.
    EXPECT_EQ(QObject::tr("Alert"), QString::fromUtf8("警告"));
    EXPECT_EQ(QObject::tr("IPCQuillet already started!"), QString::fromUtf8("IPCQuillet已启动！"));
    // The toolkit's own catalogue comes with the program.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/language/paneworks_zh_CN.qm")));
    SetupConfig::language = 1;
    AppInit::Instance()->initLanguage();
    // tr() returns the source text when no catalogue has it, so this also shows that the Chinese
    // one loaded above no longer answers.
    EXPECT_EQ(QObject::tr("Alert"), QStringLiteral("Alert"));
    SetupConfig::language = 0;
}

TEST(IdleCursor, HiddenOnlyWhenAllowedAndIdleLongEnough)
{
    AppInit *init = AppInit::Instance();
    struct Case {
        const char *name;
        bool autoHide;
        int idleSeconds;
        bool wantHidden;
    };
    // The last two rows fix the limit from both sides: 3 seconds still shows the cursor, 4 hides
    // it. The first row has ample idle time, so nothing but the switch can keep the cursor
    // visible.
    const Case cases[] = {
        {"not allowed", false, 60, false},
        {"allowed, idle 3 s", true, 3, false},
        {"allowed, idle 4 s", true, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cursorAutoHide = c.autoHide;
        // Moves the time of the last activity back instead of sleeping, so a case of 60 seconds
        // costs no time.
        lastActivityTime = QDateTime::currentDateTime().addSecs(-c.idleSeconds);
        init->checkCursor();
        EXPECT_EQ(init->isCursorHidden(), c.wantHidden);
        // overrideCursor() is null while no override is set, so the pointer is tested before
        // shape() is read through it.
        EXPECT_EQ(QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor,
                  c.wantHidden);
        // The next movement brings it back and counts as activity.
        QObject target;
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // False lets the event travel on to its receiver: the filter watches movement without
        // swallowing it.
        EXPECT_FALSE(init->eventFilter(&target, &move));
        EXPECT_FALSE(init->isCursorHidden());
        // Holds for the cases that never hid the cursor too, so movement must leave no override
        // behind in either state.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The stamp was at least 3 seconds old before the event, so a difference of at most 1
        // shows it was renewed. The one second allows for the clock turning over in between.
        EXPECT_LE(lastActivityTime.secsTo(QDateTime::currentDateTime()), 1);
    }
    cursorAutoHide = false;
}

TEST(BuildStamp, CompilerDateAndTimeTable)
{
    struct Case {
        const char *date;
        const char *time;
        const char *want;
    };
    // The compiler pads a day below ten with a blank, so the first row has two blanks and its 7
    // must come out as 07. An unknown month name gives an empty text instead of a partly filled
    // stamp.
    const Case cases[] = {
        {"Dec  7 2026", "09:05:03", "2026-12-07 09:05:03"},
        {"Jan 17 2025", "23:59:59", "2025-01-17 23:59:59"},
        {"Foo 17 2025", "23:59:59", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(buildStampText(c.date, c.time), QLatin1String(c.want)) << c.date;
    }
}

} // namespace
