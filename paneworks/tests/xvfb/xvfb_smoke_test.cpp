// Smoke tests on a real X server (Xvfb, no window manager): frameless
// windows get no decoration, a title-bar drag still moves the window when no
// window manager takes it, and the pop-ups show where they should. Each test
// skips unless the program runs on the xcb platform.
#include "gui_test_environment.h"
#include "quihelper.h"
#include "quimessagebox.h"
#include "quitipbox2.h"
#include "quiwidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

namespace
{

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test body. It comes first in each test, before any window is made.
#define SKIP_UNLESS_X11()                                                                                              \
    if (!onX11()) {                                                                                                    \
        GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";                             \
    }

TEST(XvfbSmoke, ShellHasNoDecorationAndFollowsATitleDrag)
{
    SKIP_UNLESS_X11();
    QUIWidget shell;
    QUIWidgetData data;
    data.modal = false;
    data.title = QStringLiteral("设备");
    shell.setWidgetData(data);
    shell.setGeometry(200, 150, 400, 300);
    shell.show();
    // Showing a window on X is asynchronous; the geometry is compared only once the window is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    EXPECT_EQ(shell.frameGeometry(), shell.geometry()) << "frameless: the window manager adds no frame";

    auto *title = shell.findChild<QLabel *>(QStringLiteral("QUILabTitle"));
    // Taken in global coordinates before the press, since the label moves with the shell and a
    // point mapped later would shift during the drag.
    const QPoint start = title->mapToGlobal(QPoint(10, 10));
    const QPoint before = shell.pos();
    guitest::pressAt(title, start);
    guitest::dragTo(title, start + QPoint(60, 40));
    guitest::releaseAt(title, start + QPoint(60, 40));
    // From (200, 150) the shell should reach (260, 190). The test polls because the move may take
    // a while to arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.pos() == before + QPoint(60, 40); }, 2000))
        << "the window follows the pointer when no window manager takes the move";
}

TEST(XvfbSmoke, MessageBoxCentresAndTipBoxRestsInTheCorner)
{
    SKIP_UNLESS_X11();
    QUIHelper::showMessageBoxInfo(QStringLiteral("提示"), QStringLiteral("设备已连接"));
    QUIMessageBox *box = QUIMessageBox::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // The same rectangle serves both checks: the message box must lie wholly inside it and the tip
    // box must end at its corner.
    const QRect area = QUIHelper::getScreenRect(true);
    EXPECT_TRUE(area.contains(box->geometry()));
    box->close();

    QUIHelper::showTipBox2(QStringLiteral("提示"), QStringLiteral("升级完成"), false, true, 5);
    QUITipBox2 *tip = QUITipBox2::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    EXPECT_EQ(tip->size(), QSize(330, 200));
    // QRect::bottomRight() is the last pixel inside, on both sides of the comparison. In an area
    // of 1280 x 800 at the origin, a 330 x 200 box at (950, 600) ends at (1279, 799), as the area
    // does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->geometry().bottomRight() == area.bottomRight(); }, 3000))
        << "after the slide, resting in the corner";
    tip->close();
}

} // namespace
