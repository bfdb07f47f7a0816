#include "app_init.h"

#include "account_settings.h"
#include "app_lifecycle.h"
#include "app_values.h"
#include "config_files.h"
#include "database.h"
#include "device_password_cache.h"
#include "plat_crash_report.h"
#include "plat_open_files.h"
#include "printer_config.h"
#include "quihelper.h"
#include "setup_config.h"
#include "upload_step_machine.h"

#include "Logger.h"
#include "RollingFileAppender.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <curl/curl.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

LOG_CATEGORY("main")

namespace
{
// The log holds device data (addresses, serial numbers, user names): its
// folder is made 0700 whatever the umask, before anything else makes it with
// the umask's mode, and a folder of ours that an earlier version left open
// to others is closed to them.
void makeOwnerOnlyFolder(const QString &folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0 || errno != EEXIST) {
        return;
    }
    struct stat st {
    };
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) != 0) {
        ::chmod(native.constData(), 0700);
    }
}
} // namespace

AppInit *AppInit::Instance()
{
    // Made once, thread-safely, and kept until the process ends.
    static AppInit *const instance = new AppInit;
    return instance;
}

AppInit::AppInit() = default;

bool AppInit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        lastActivityTime = QDateTime::currentDateTime();
        if (cursorHidden_) {
            cursorHidden_ = false;
            QGuiApplication::restoreOverrideCursor();
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppInit::init()
{
    // First of all: a crash while a settings file is read must leave a report.
    const QString dumpDir = QStringLiteral("%1/%2").arg(QUIHelper::appPath(), QStringLiteral("crashdir"));
    const bool crashReportInstalled = plat::installCrashReport(QFile::encodeName(dumpDir).toStdString());
    // Before any camera is opened: a few hundred cameras take more sockets
    // and wake-up descriptors than a desktop session's default allows.
    const unsigned long openFilesAllowed = plat::raiseOpenFileLimit();
    if (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {
        curlInitialised_ = true;
    }
    qApp->installEventFilter(this);
    QUIHelper::setCode(true);
    QUIHelper::setFont(QString(), uiFontFamily, uiFontPixelSize);
    initLogger();
    if (!crashReportInstalled) {
        LOG_WARNING("(apit) crash reports cannot be installed");
    }
    LOG_INFO("(apit) open files allowed %lu", openFilesAllowed);

    if (QFile::exists(QStringLiteral("./setup.ini"))) {
        moveConfigFile(QStringLiteral("./setup.ini"), kSetupConfigFile);
        moveConfigFile(QStringLiteral("./printer.ini"), kPrinterConfigFile);
    }
    loadSetupConfig(kSetupConfigFile);
    setUploadBurnStallLimitMs(static_cast<uint32_t>(SetupConfig::burnStallLimit) * 1000u);
    for (QString *path : {&SetupConfig::upgradeFilePath, &SetupConfig::configFilePath, &SetupConfig::customFilePath}) {
        if (!fileExists(*path)) {
            path->clear();
        }
    }
    loadPrinterConfig(kPrinterConfigFile);
    loadStyleSheet(styleSheetPath);
    initLanguage();
    initCursorTimerAndCrashHandler();
    printProgramInfo();
    AccountSettings::loadCredentials(absoluteConfigPath(kCredentialsFile), PasswordProtector::forCurrentUser());
    loadDevicePasswords();
}

void AppInit::start()
{
    // Set before the parts start: the update client compares the feed with
    // the version text from its first check on.
    appArch = QStringLiteral("x64");
    appVersionText = QStringLiteral("V%1").arg(QCoreApplication::applicationVersion());
    AppLifecycle::instance().startAll();
}

void AppInit::stop()
{
    AppLifecycle::instance().stopAll();
}

void AppInit::deinit()
{
    saveSetupConfig(kSetupConfigFile);
    savePrinterConfig(kPrinterConfigFile);
    saveDevicePasswords();
    if (curlInitialised_) {
        curl_global_cleanup();
        curlInitialised_ = false;
    }
}

void AppInit::checkCursor()
{
    if (!cursorAutoHide || cursorHidden_ || cursorIdleSeconds <= 0) {
        return;
    }
    if (lastActivityTime.secsTo(QDateTime::currentDateTime()) > cursorIdleSeconds) {
        cursorHidden_ = true;
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    }
}

void AppInit::initLanguage()
{
    const bool english = SetupConfig::language == 1;
    // A missing catalogue is not reported: the texts stay as they are.
    (void)appTranslator_.load(english ? QStringLiteral(":/language/en_CN.qm") : QStringLiteral(":/language/zh_CN.qm"));
    (void)toolkitTranslator_.load(english ? QStringLiteral(":/language/paneworks_en_CN.qm")
                                          : QStringLiteral(":/language/paneworks_zh_CN.qm"));
    (void)qtTranslator_.load(english ? QStringLiteral(":/language/qt_en.qm")
                                     : QStringLiteral(":/language/qt_zh_CN.qm"));
    // The last one installed is asked first: the program's own texts win.
    for (QTranslator *translator : {&appTranslator_, &toolkitTranslator_, &qtTranslator_}) {
        QCoreApplication::removeTranslator(translator);
    }
    QCoreApplication::installTranslator(&qtTranslator_);
    QCoreApplication::installTranslator(&toolkitTranslator_);
    QCoreApplication::installTranslator(&appTranslator_);
}

void AppInit::initLogger()
{
    const QString folder = QStringLiteral("%1/%2").arg(QUIHelper::appPath(), QStringLiteral("log"));
    makeOwnerOnlyFolder(folder);
    QUIHelper::checkPath(folder);
    // Lives until the process ends: every thread may log until then.
    auto *appender = new RollingFileAppender(QStringLiteral("%1/%2").arg(folder, QStringLiteral("quilletlog")));
    appender->setDatePattern(RollingFileAppender::DailyRollover);
    appender->setLogFilesLimit(7);
    // A camera that floods the log fills files of this size within the day:
    // the log never takes more than about seven of them.
    appender->setMaxFileSize(32 * 1024 * 1024);
    appender->setDetailsLevel(Logger::Info);
    appender->setFormat(QStringLiteral("%{message}\n"));
    appender->setCategoryFormat(
        QStringLiteral("[%{time}{yyyy-MM-dd HH:mm:ss.zzz}] [%{type:-5}][%{category:-6}] (%{line:-4}) %{message}\n"));
    for (const char *category : {"camwire", "framesmith", "ota", "main"}) {
        cuteLogger->registerCategoryAppender(QLatin1String(category), appender);
    }
    cuteLogger->registerAppender(appender);
}

void AppInit::initCursorTimerAndCrashHandler()
{
    cursorHidden_ = false;
    if (!cursorTimer_) {
        cursorTimer_ = new QTimer(this);
        connect(cursorTimer_, &QTimer::timeout, this, &AppInit::checkCursor);
        cursorTimer_->start(1000);
    }
    licensesPath = QStringLiteral("%1/%2").arg(QUIHelper::appPath(), QStringLiteral("Open Source Software Licenses"));
    // The crash report was installed as the first step of init.
}

QString buildStampText(const char *date, const char *time)
{
    QString text = QString::fromLatin1(date) + QString::fromLatin1(time);
    text.replace(QLatin1String("  "), QLatin1String(" 0"));
    const QDateTime stamp = QLocale(QLocale::English).toDateTime(text, QStringLiteral("MMM dd yyyyhh:mm:ss"));
    return stamp.isValid() ? stamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

void AppInit::printProgramInfo()
{
    LOG_INFO("(apit) build version %s", qUtf8Printable(buildStampText(__DATE__, __TIME__)));
    LOG_INFO("(apit) factory test mode %d", SetupConfig::enableFactoryTest.load());
    LOG_INFO("(apit) hardware accelerate  %d", SetupConfig::hardwareAcceleration);
    LOG_INFO("(apit) auto check for update  %d", SetupConfig::autoCheckUpgrade);
    LOG_INFO("(apit) enable bc search  %d", SetupConfig::enableBCSearch.load());
}

void AppInit::loadDevicePasswords()
{
    Database *database = Database::Instance();
    if (!database->open()) {
        return;
    }
    database->deleteTheExpirationData(7);
    const auto pairs = database->selectAll();
    QMutexLocker lock(&devicePasswordCacheMutex);
    for (const auto &pair : pairs) {
        devicePasswordCache.insert(pair.first, pair.second);
    }
}

void AppInit::saveDevicePasswords()
{
    Database *database = Database::Instance();
    if (!database->open()) {
        // Nothing is written; the handle still goes before the application does.
        database->close();
        return;
    }
    QList<QPair<QString, QString>> pairs;
    const QHash<QString, QString> cache = devicePasswordCacheSnapshot();
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it) {
        pairs.append(qMakePair(it.key(), it.value()));
    }
    database->insertOrUpdateDevicePasswords(pairs);
    database->close();
}

void loadStyleSheet(const QString &path)
{
    currentStyleSheet = path;
    QFile file(path);
    if (!file.open(QFile::ReadOnly)) {
        return;
    }
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    qApp->setStyleSheet(QString::fromUtf8(bytes));
}
