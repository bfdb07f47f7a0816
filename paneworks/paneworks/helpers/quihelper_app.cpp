// Start-up, application name and folder, screens and window placement.
#include "quihelper.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QScreen>
#include <QLockFile>
#include <QStandardPaths>
#include <QTextCodec>
#include <QThread>
#include <QTranslator>
#include <QWidget>

#include <cstdlib>

QPointer<QWidget> QUIHelper::centerBaseForm;

// Call this before the application object is created: Qt reads attributes such as high-DPI scaling
// and shared OpenGL contexts while constructing it.
void QUIHelper::initMain(bool desktopSettingsAware, bool useOpenGLES, bool highDpi)
{
    QGuiApplication::setDesktopSettingsAware(desktopSettingsAware);
    if (highDpi) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        // PassThrough keeps fractional factors, so a screen at 150% is scaled by 1.5 rather than
        // by a rounded whole number.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    } else {
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    }
    if (useOpenGLES) {
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void QUIHelper::setCode(bool utf8)
{
    // False leaves the codec in force as it is; it does not bring back an earlier one.
    if (utf8) {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    }
}

void QUIHelper::initRand()
{
    const QTime now = QTime::currentTime();
    // The seed lies between 0 and 59999: 12 seconds and 345 milliseconds past the minute give
    // 12345.
    std::srand(static_cast<unsigned>(now.second() * 1000 + now.msec()));
}

void QUIHelper::initAll(bool utf8)
{
    initRand();
    setCode(utf8);
}

void QUIHelper::setFont(const QString &fontFile, const QString &family, int pixelSize)
{
    QFont font;
    font.setFamily(family);
    font.setPixelSize(pixelSize);
    // The family set above is the fallback. A font file that loads replaces it with the first
    // family the file contains; one that fails gives id -1 and changes nothing.
    if (!fontFile.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        if (id != -1) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                font.setFamily(families.first());
                font.setPixelSize(pixelSize);
            }
        }
    }
    QApplication::setFont(font);
}

QFont QUIHelper::addFont(const QString &fontFile, const QString &family)
{
    QFontDatabase database;
    // The file is registered only while the family is unknown, so repeated calls do not load it
    // again.
    if (!database.families().contains(family)) {
        QFontDatabase::addApplicationFont(fontFile);
    }
    QFont font;
    // The families are looked up again after loading. If the file does not provide the requested
    // name, the caller gets the default font.
    if (QFontDatabase().families().contains(family)) {
        font = QFont(family);
        font.setHintingPreference(QFont::PreferNoHinting);
    }
    return font;
}

void QUIHelper::setTranslator(const QString &qmFile)
{
    if (!QFileInfo::exists(qmFile) || !qApp) {
        return;
    }
    // The application object owns the translator, which has to outlive this call because Qt keeps
    // using it once installed.
    auto *translator = new QTranslator(qApp);
    if (translator->load(qmFile)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void QUIHelper::setTranslator()
{
    // Qt searches the translator installed last first, so where several of these files hold the
    // same text, the later one wins.
    setTranslator(QStringLiteral(":/qm/widgets.qm"));
    setTranslator(QStringLiteral(":/qm/qt_zh_CN.qm"));
    setTranslator(QStringLiteral(":/qm/designer_zh_CN.qm"));
}

void QUIHelper::checkRun()
{
    // The wait comes before the lock is tried, so an instance that ends within this second does
    // not count as running.
    sleep(1000);
    // A lock file rather than shared memory: a System V segment outlives a
    // crashed process and would keep the program from ever starting again,
    // while a lock whose owner is gone is taken over. The folder is the
    // user's own runtime folder, so no other user can hold the lock.
    static QLockFile lock([] {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty()) {
            folder = QDir::tempPath();
        }
        return folder + QLatin1Char('/') + appName() + QStringLiteral(".run.lock");
    }());
    // Zero turns off expiry by age. The lock is held for the whole run, and with an age limit a
    // long-running owner could lose it to a second instance.
    lock.setStaleLockTime(0);
    // Call this once per process: a lock already held here takes the exit branch too. tryLock(0)
    // does not wait for the other owner.
    if (lock.isLocked() || !lock.tryLock(0)) {
        std::exit(0);
    }
}

bool QUIHelper::checkPermission(const QString &)
{
    return true;
}

void QUIHelper::initAndroidPermission() {}

void QUIHelper::sleep(int ms)
{
    // The test also keeps a negative value from becoming a huge unsigned wait. The calling thread
    // blocks and handles no events meanwhile.
    if (ms > 0) {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

QString QUIHelper::appName()
{
    // Stream threads ask for it too: filled once, then only read.
    static const QString name = [] {
        // The application object must exist at the first call, since an empty path would be kept
        // as an empty name for the whole run. "/opt/demo/viewer.2.bin" gives "viewer.2.bin", then
        // "viewer", because the cut is at the first dot.
        QString piece = QCoreApplication::applicationFilePath().split(QLatin1Char('/')).last();
        piece = piece.split(QLatin1Char('.')).first();
        return piece.remove(QStringLiteral("_armeabi-v7a"));
    }();
    return name;
}

QString QUIHelper::appPath()
{
    static const QString path = [] {
        // Tests and side-by-side installs point the toolkit at a folder of
        // their own.
        const QString overridden = qEnvironmentVariable("PANEWORKS_APP_PATH");
        // cleanPath drops a trailing slash, so callers can append "/name" to either result.
        if (!overridden.isEmpty()) {
            return QDir::fromNativeSeparators(QDir::cleanPath(overridden));
        }
        return QCoreApplication::applicationDirPath();
    }();
    return path;
}

void QUIHelper::checkPath(const QString &dirName)
{
    QString path = dirName;
    // "./log" loses only its dot and becomes appPath() + "/log"; a plain "log" ends up at the same
    // place. Absolute paths, and those containing ":/" such as "C:/data", are used unchanged.
    if (path.startsWith(QLatin1String("./"))) {
        path = appPath() + path.mid(1);
    } else if (!path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1String(":/"))) {
        path = appPath() + QLatin1Char('/') + path;
    }
    QDir dir(path);
    if (!dir.exists()) {
        dir.mkpath(path);
    }
}

bool QUIHelper::isPathExist(const QString &path)
{
    return QDir(path).exists();
}

int QUIHelper::getScreenIndex()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() <= 1) {
        return 0;
    }
    const QPoint p = QCursor::pos();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->geometry().contains(p)) {
            return i;
        }
    }
    // Index 0 also stands for a pointer that lies on none of the screens.
    return 0;
}

QRect QUIHelper::getScreenRect(bool available)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int index = getScreenIndex();
    // getScreenIndex returns 0 even when there is no screen, so this check catches the empty list;
    // the desk sizes are then 0.
    if (index >= screens.size()) {
        return QRect();
    }
    QScreen *screen = screens.at(index);
    return available ? screen->availableGeometry() : screen->geometry();
}

int QUIHelper::deskWidth()
{
    return getScreenRect(true).width();
}

int QUIHelper::deskHeight()
{
    return getScreenRect(true).height();
}

QSize QUIHelper::deskSize()
{
    return getScreenRect(true).size();
}

QRect QUIHelper::checkCenterRect(QRect &rect, bool available)
{
    const QRect s = getScreenRect(available);
    const int w = rect.width();
    const int h = rect.height();
    // The rectangle is moved in place, while the return value is the screen's rectangle. Halves
    // are whole numbers: a width of 401 on a screen 1920 wide at x 0 gives 960 - 200 = 760.
    rect = QRect(s.x() + s.width() / 2 - w / 2, s.y() + s.height() / 2 - h / 2, w, h);
    return s;
}

void QUIHelper::getScreenResolution(int &width, int &height)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect r = screen ? screen->geometry() : QRect();
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    // Qt reports geometry in device-independent pixels, so the ratio turns it into physical ones:
    // 1280 at 1.5 gives 1920. Without a screen both results are 0.
    width = qRound(r.width() * dpr);
    height = qRound(r.height() * dpr);
}

double QUIHelper::getWindowsScalingFactor()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // 96 dots per inch count as 1.0, so 144 give 1.5.
    return screen ? screen->logicalDotsPerInchX() / 96.0 : 1.0;
}

namespace
{

void centreOn(QWidget *form, QWidget *base)
{
    // The form's size at the time of the call is used, so set its size first; a later resize does
    // not centre it again.
    const int w = form->width();
    const int h = form->height();
    QRect r;
    if (base) {
        // The base's rectangle in the coordinates the form moves in: the
        // screen for a window, its parent for a child laid over the base.
        r = QRect(base->mapToGlobal(QPoint(0, 0)), base->size());
        if (!form->isWindow() && form->parentWidget()) {
            r.moveTopLeft(form->parentWidget()->mapFromGlobal(r.topLeft()));
        }
    } else {
        r = QUIHelper::getScreenRect(true);
    }
    form->move(r.x() + r.width() / 2 - w / 2, r.y() + r.height() / 2 - h / 2);
}

} // namespace

void QUIHelper::setFormInCenter(QWidget *form)
{
    centreOn(form, centerBaseForm);
}

void QUIHelper::showForm(QWidget *form)
{
    centreOn(form, nullptr);
    // The form needs 20 spare pixels in width and 50 in height. On an available area of 1920 x
    // 1040, a form of up to 1900 x 990 keeps its size and a larger one is maximized.
    if (deskWidth() >= form->width() + 20 && deskHeight() >= form->height() + 50) {
        form->show();
    } else {
        form->showMaximized();
    }
}

void QUIHelper::showFormNormal(QWidget *form, int width, int height)
{
    centreOn(form, nullptr);
    // The given width and height only decide between maximized and normal; the form is not resized
    // to them, and the centring above used its own size.
    if (deskWidth() < width + 20 || deskHeight() < height + 50) {
        form->showMaximized();
    } else {
        form->showNormal();
    }
}
