// Start-up, application folder and name, folder creation, screens, window
// placement, fonts, and the frameless-form, SVG and image helpers.
#include "gui_test_environment.h"
#include "quihelper.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

// The expected folder is cleaned first, so appPath() has to report a clean path, without a
// trailing slash or "." parts. The name literal has to follow the name of the test program.
TEST(QUIHelperApp, FolderFromTheEnvironmentAndNameOfTheExecutable)
{
    EXPECT_EQ(QUIHelper::appPath(), QDir::cleanPath(guitest::appFolder()));
    EXPECT_EQ(QUIHelper::appName(), QStringLiteral("paneworks_helpers_test"));
}

TEST(QUIHelperApp, CachesFillOnceAcrossThreads)
{
    // Sized before the threads start: each thread then writes to its own element, nothing is
    // reallocated, and the vectors need no lock.
    std::vector<QString> names(8), paths(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // `i` is copied because the loop goes on counting while the thread runs. The vectors are
        // taken by reference, which holds because the threads are joined before the vectors go out
        // of scope.
        threads.emplace_back([&, i] {
            names[static_cast<size_t>(i)] = QUIHelper::appName();
            paths[static_cast<size_t>(i)] = QUIHelper::appPath();
        });
    }
    // Joining makes the threads' writes visible to the checks below. A std::thread that is still
    // joinable when destroyed would end the program through std::terminate.
    for (std::thread &t : threads) {
        t.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(names[static_cast<size_t>(i)], QUIHelper::appName());
        EXPECT_EQ(paths[static_cast<size_t>(i)], QUIHelper::appPath());
    }
}

TEST(QUIHelperApp, CheckPathResolvesAgainstTheApplicationFolder)
{
    const QString app = QUIHelper::appPath();
    QTemporaryDir absolute;
    // A relative path counts from the application folder, with or without a leading "./", and an
    // absolute one is taken as it stands. "C:\out" is expected to be a relative path too: the
    // backslash is an ordinary character here, so one folder of that very name appears.
    const struct {
        QString given, created;
    } cases[] = {
        {QStringLiteral("./config"), app + QStringLiteral("/config")},
        {QStringLiteral("./log.d"), app + QStringLiteral("/log.d")},
        {QStringLiteral("data/x"), app + QStringLiteral("/data/x")},
        {QStringLiteral("C:\\out"), app + QStringLiteral("/C:\\out")},
        {absolute.filePath(QStringLiteral("abs/deep")), absolute.filePath(QStringLiteral("abs/deep"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        QUIHelper::checkPath(c.given);
        EXPECT_TRUE(QDir(c.created).exists());
        EXPECT_TRUE(QUIHelper::isPathExist(c.created));
    }
    // Joined to the application folder, ":/res" would make a folder named ":" there; that is the
    // trace the check looks for.
    QUIHelper::checkPath(QStringLiteral(":/res"));
    EXPECT_FALSE(QDir(app + QStringLiteral("/:")).exists()) << "resource paths are used unchanged";
}

// setCode(true) sets the locale codec of the whole process and nothing here puts it back, so tests
// that run later in the same process see UTF-8 too.
TEST(QUIHelperApp, SleepOfNothingReturnsAtOnceAndCodec)
{
    // Zero and negative waits both have to return; a negative one must not turn into a huge
    // unsigned wait.
    QUIHelper::sleep(0);
    QUIHelper::sleep(-5);
    QUIHelper::setCode(true);
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
    EXPECT_TRUE(QUIHelper::checkPermission(QStringLiteral("any")));
}

// Run in a child process by SecondRunEndsTheProcess: the first call keeps
// the run lock, the second finds it held and ends the process with 0.
TEST(QUIHelperApp, DISABLED_CheckRunChild)
{
    QUIHelper::checkRun();
    std::printf("first call returned\n");
    // Flushed by hand because output to a pipe is buffered and the process ends inside the next
    // call. The parent test looks for this text.
    std::fflush(stdout);
    QUIHelper::checkRun();
    // Reached when the second call returns after all. 3 differs from the 0 the parent expects and
    // from the 1 GoogleTest gives for failed tests.
    std::_Exit(3);
}

// Starts this same program again with the disabled test above as its only test. Exit code 0 alone
// would not tell which checkRun() call ended the child, so the printed line is checked as well: it
// proves that the first call returned.
TEST(QUIHelperApp, SecondRunEndsTheProcess)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run); // the second run finds the first one's lock gone
        QProcess child;
        // The child ends inside a test, with the application still alive:
        // what it still holds then is no leak.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // insert() replaces a value inherited from the test run, so other sanitizer options set
        // there do not reach the child.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
        // Both arguments are needed: a test named DISABLED_ is skipped even when the filter names
        // it, unless disabled tests are asked for. The filter has to follow any renaming of that
        // test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=QUIHelperApp.DISABLED_CheckRunChild")});
        // False after 30 seconds, or when the child could not be started; the exit values below
        // would then mean nothing.
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(child.readAllStandardOutput().contains("first call returned"));
    }
}

// The order matters: the two files that must not load come first, while the source text still
// comes back untranslated. The translation loaded last is not removed here, so later tests in the
// same process can meet Chinese texts.
TEST(QUIHelperApp, TranslatorInstalledOnlyFromAFileThatLoads)
{
    QUIHelper::setTranslator(QStringLiteral("/no/such/file.qm"));
    QUIHelper::setTranslator(QStringLiteral(":/qss/paneworks.css")); // exists, is no translation
    // translate() gives back the source text when no installed translator knows it.
    EXPECT_EQ(QCoreApplication::translate("QUISplash", "Shut down countdown %1 s"),
              QStringLiteral("Shut down countdown %1 s"));
    QUIHelper::setTranslator(QStringLiteral(":/qm/paneworks_zh_CN.qm"));
    EXPECT_EQ(QCoreApplication::translate("QUISplash", "Shut down countdown %1 s"), QStringLiteral("关闭倒计时%1秒"));
}

TEST(QUIHelperApp, ScreenAndCentring)
{
    EXPECT_EQ(QUIHelper::getScreenIndex(), 0);
    // The available area is the reference for the whole test: the desk helpers and both kinds of
    // centring must agree with it.
    const QRect available = QUIHelper::getScreenRect(true);
    EXPECT_EQ(QUIHelper::deskSize(), available.size());
    EXPECT_EQ(QUIHelper::deskWidth(), available.width());
    EXPECT_EQ(QUIHelper::deskHeight(), available.height());

    QWidget base;
    // With this base the form lands at 1920 / 2 - 301 / 2 = 960 - 150 = 810 and 1040 / 2 - 201 / 2
    // = 520 - 100 = 420. The odd sizes pin down that halves are rounded down.
    base.setGeometry(0, 0, 1920, 1040);
    QWidget form;
    form.resize(301, 201);
    QUIHelper::centerBaseForm = &base;
    QUIHelper::setFormInCenter(&form);
    EXPECT_EQ(form.pos(), QPoint(810, 420));
    // centerBaseForm is a plain pointer shared by the whole process, so it has to be cleared
    // before `base` is destroyed. With no base form, the available screen area is used for
    // centring.
    QUIHelper::centerBaseForm = nullptr;
    QUIHelper::setFormInCenter(&form);
    EXPECT_EQ(form.pos(),
              QPoint(available.x() + available.width() / 2 - 150, available.y() + available.height() / 2 - 100));

    // checkCenterRect() moves the rectangle it is given, keeping its size, and returns the area it
    // centred in.
    QRect rect(0, 0, 100, 50);
    EXPECT_EQ(QUIHelper::checkCenterRect(rect, true), available);
    EXPECT_EQ(rect,
              QRect(available.x() + available.width() / 2 - 50, available.y() + available.height() / 2 - 25, 100, 50));
    // The real numbers depend on the platform plugin, so just their sign is checked.
    int width = 0, height = 0;
    QUIHelper::getScreenResolution(width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_GT(QUIHelper::getWindowsScalingFactor(), 0.0);
}

TEST(QUIHelperApp, ShowFormMaximisesWhatDoesNotFit)
{
    const QSize desk = QUIHelper::deskSize();
    QWidget big;
    // Too wide by 40 pixels but low enough: one side that does not fit is enough to maximise, even
    // with a base form set.
    big.resize(desk.width() + 40, desk.height() - 100);
    QWidget base;
    QUIHelper::centerBaseForm = &base;
    QUIHelper::showForm(&big);
    EXPECT_TRUE(big.isMaximized());
    QUIHelper::centerBaseForm = nullptr;

    QWidget fits;
    fits.resize(200, 100);
    QUIHelper::showFormNormal(&fits, desk.width() - 20, desk.height() - 50);
    EXPECT_FALSE(fits.isMaximized()) << "the given size is tested, and it just fits";
    // One pixel taller than the size that fitted above. On a desk 800 pixels high, 750 fits and
    // 751 does not. The widget's own 200 by 100 would fit both times, so the passed size decides.
    QWidget tooTall;
    tooTall.resize(200, 100);
    QUIHelper::showFormNormal(&tooTall, desk.width() - 20, desk.height() - 49);
    EXPECT_TRUE(tooTall.isMaximized());
}

TEST(QUIHelperApp, DefaultFamilyMapsOntoAChineseFont)
{
    if (!QFontDatabase().families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
        GTEST_SKIP() << "fonts-wqy-microhei is not installed (scripts/install-deps.sh installs it)";
    }
    // The family asked for need not be installed; what counts is that the resulting font can draw
    // Chinese. The size is in pixels: pixelSize() would be -1 for a font sized in points. The
    // application font stays changed after this test.
    QUIHelper::setFont(QString(), QStringLiteral("Microsoft Yahei"), 12);
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
    const QFontMetrics metrics(QApplication::font());
    EXPECT_TRUE(metrics.inFontUcs4(0x4E2D)) << "中 has a glyph";
    // The file cannot be loaded, so the family name decides: an installed family is used, and an
    // unknown one gives the default font's family.
    const QFont added = QUIHelper::addFont(QStringLiteral("/no/such.ttf"), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(added.family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(added.hintingPreference(), QFont::PreferNoHinting);
    EXPECT_EQ(QUIHelper::addFont(QStringLiteral("/no/such.ttf"), QStringLiteral("No Such Family")).family(),
              QFont().family());
}

TEST(QUIHelperFrameless, FormsGetFlagsAndProperties)
{
    QWidget window;
    // The four switches here are the reverse of those in the second call below: this one gives the
    // window buttons without staying on top, the other a tool window that stays on top.
    QUIHelper::setFramelessForm(&window, false, false, true, false);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.property("form").toBool());

    QWidget popup;
    // Declared after their parents, so the children are destroyed first. A parent that went first
    // would try to delete child widgets living on the stack.
    QWidget title(&popup);
    QLabel icon(&title);
    QPushButton close(&title);
    QUIHelper::setFramelessForm(&popup, &title, &icon, &close, true, true, false, true);
    EXPECT_EQ(title.height(), 30);
    EXPECT_EQ(icon.width(), 30);
    EXPECT_EQ(close.width(), 30);
    EXPECT_EQ(title.property("form").toString(), QStringLiteral("title"));
    // The window type is a value spread over several bits, not a single flag, so it is compared
    // whole under the mask.
    EXPECT_EQ(popup.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(close.icon().isNull());
    // Icon and close button are optional; the call has to cope with null for both.
    QUIHelper::setFramelessForm(&popup, &title, nullptr, nullptr, false, false, false, false);
}

TEST(QUIHelperFrameless, ShadowOnlyWithMarginAndRadius)
{
    QWidget widget;
    auto *layout = new QVBoxLayout(&widget);
    // A margin of 0 leaves no room for a shadow, so no effect is set although the radius is 10.
    QUIHelper::setFormShadow(&widget, layout, QStringLiteral("#112233"), 0, 10);
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
    QUIHelper::setFormShadow(&widget, layout, QStringLiteral("#112233"), 6, 10);
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(shadow->blurRadius(), 10);
    EXPECT_EQ(layout->contentsMargins(), QMargins(6, 6, 6, 6));
    EXPECT_TRUE(widget.testAttribute(Qt::WA_TranslucentBackground));
    QUIHelper::setFormShadow(&widget, layout, QStringLiteral("#445566"), 3, 4);
    EXPECT_EQ(widget.graphicsEffect(), shadow) << "the effect is reused";
}

TEST(QUIHelperFrameless, SvgIconsAndPixmaps)
{
    const QPixmap pix = QUIHelper::svg2pix(QStringLiteral(":/paneworks/primary/mw_close.svg"), QSize(20, 16));
    EXPECT_EQ(pix.size(), QSize(20, 16));
    EXPECT_NE(pix.toImage().pixelColor(10, 8).alpha(), 0) << "the cross passes through the centre";
    // A missing file still gives a pixmap of the requested size, cleared to transparent rather
    // than null or left with undefined pixels.
    const QPixmap missing = QUIHelper::svg2pix(QStringLiteral("/no/such.svg"), QSize(8, 8));
    EXPECT_EQ(missing.size(), QSize(8, 8));
    EXPECT_EQ(missing.toImage().pixelColor(4, 4).alpha(), 0) << "transparent";

    QPushButton button;
    button.resize(40, 30);
    // 40 by 30 gives a square icon with the shorter side, 30.
    QUIHelper::setSvgIcon(&button, QStringLiteral(":/paneworks/primary/mw_close.svg"), 40, 30, 0);
    EXPECT_EQ(button.iconSize(), QSize(30, 30));
    const QSize before = button.iconSize();
    QUIHelper::setSvgIcon(&button, QStringLiteral(":/paneworks/primary/mw_close.svg"));
    EXPECT_EQ(button.iconSize(), before) << "the plain form keeps the icon size";
    // The casts choose between the overloads for buttons and labels; a null widget has to be
    // ignored by both.
    QUIHelper::setSvgIcon(static_cast<QAbstractButton *>(nullptr), QStringLiteral(":/paneworks/primary/mw_close.svg"));
    QUIHelper::setSvgIcon(static_cast<QLabel *>(nullptr), QStringLiteral(":/paneworks/primary/mw_close.svg"));

    QLabel label;
    label.resize(24, 24);
    // Without a size the label's own 24 by 24 is used; a size passed in takes precedence.
    QUIHelper::setSvgIcon(&label, QStringLiteral(":/paneworks/primary/info-sign.svg"));
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(24, 24));
    QUIHelper::setSvgIcon(&label, QStringLiteral(":/paneworks/primary/info-sign.svg"), QSize(12, 10));
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(12, 10));
}

TEST(QUIHelperImages, CentredRectangles)
{
    // Mode 0 shrinks an image that is too large and leaves others alone, mode 1 scales to fit with
    // the aspect kept, mode 2 fills the area. A border of 1 is taken off once, so 201 by 101
    // becomes 200 by 100. The positions fit centre minus half the size, with an even result raised
    // by one: 100 - 50 = 50 gives 51, while 50 - 25 = 25 stays.
    const struct {
        QSize image;
        QRect area;
        int border, mode;
        QRect expected;
    } cases[] = {
        {{100, 50}, {0, 0, 201, 101}, 0, 0, {51, 25, 100, 50}},
        {{400, 200}, {0, 0, 201, 101}, 0, 0, {1, 1, 201, 100}},
        {{10, 10}, {0, 0, 201, 101}, 0, 1, {51, 1, 101, 101}},
        {{10, 10}, {0, 0, 201, 101}, 1, 2, {1, 1, 200, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(QUIHelper::getCenterRect(c.image, c.area, c.border, c.mode), c.expected);
    }
}

TEST(QUIHelperImages, ScalingAndPixmaps)
{
    // getScaledImage() changes the image in place, so each step starts from the previous result:
    // 10 stays 10 in mode 0, grows to 50 in mode 1, to 100 in mode 2, and shrinks to 20 at the
    // end.
    QImage image(10, 10, QImage::Format_RGB32);
    QUIHelper::getScaledImage(image, QSize(100, 100), 0);
    EXPECT_EQ(image.size(), QSize(10, 10));
    QUIHelper::getScaledImage(image, QSize(100, 50), 1);
    EXPECT_EQ(image.size(), QSize(50, 50));
    QUIHelper::getScaledImage(image, QSize(100, 100), 2, false);
    EXPECT_EQ(image.size(), QSize(100, 100));
    QUIHelper::getScaledImage(image, QSize(20, 40), 0);
    EXPECT_EQ(image.size(), QSize(20, 20));

    QWidget widget;
    // The results fit a usable area two pixels smaller each way, 48 by 38. Scaling up the square
    // gives 38 by 38; the wide pixmap becomes 48 wide and 20 * 48 / 200 = 4.8, cut to 4, high.
    widget.resize(50, 40);
    EXPECT_TRUE(QUIHelper::getPixmap(&widget, QPixmap()).isNull());
    QPixmap small(20, 20);
    EXPECT_EQ(QUIHelper::getPixmap(&widget, small).size(), QSize(20, 20));
    EXPECT_EQ(QUIHelper::getPixmap(&widget, small, true).size(), QSize(38, 38));
    QPixmap wide(200, 20);
    EXPECT_EQ(QUIHelper::getPixmap(&widget, wide).size(), QSize(48, 4)) << "aspect kept, height truncated";

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.png"));
    QImage big(300, 150, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(file));
    QLabel label;
    label.resize(102, 102);
    QUIHelper::setPixmap(&label, file);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(100, 50));
    // A file that cannot be loaded clears the label instead of leaving the previous picture.
    QUIHelper::setPixmap(&label, dir.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull());
}

TEST(QUIHelperImages, NullWidgetIsIgnored)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.png"));
    QImage big(300, 150, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(file));
    // Called with a file that loads and one that does not, since the null widget must be harmless
    // on both paths.
    QUIHelper::setPixmap(nullptr, file);
    QUIHelper::setPixmap(nullptr, dir.filePath(QStringLiteral("missing.png")));

    const QPixmap wide(200, 20);
    EXPECT_EQ(QUIHelper::getPixmap(nullptr, wide).size(), QSize(200, 20)) << "nothing to fit: unchanged";
    EXPECT_EQ(QUIHelper::getPixmap(nullptr, wide, true).size(), QSize(200, 20));
    EXPECT_TRUE(QUIHelper::getPixmap(nullptr, QPixmap()).isNull());
}

} // namespace
