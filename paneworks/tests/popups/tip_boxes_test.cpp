// Tip boxes, splash and loading ring: sizes, placement in the available
// area, animations' end states, countdowns, ring geometry.
#include "loading.h"
#include "quihelper.h"
#include "quisplash.h"
#include "quitipbox.h"
#include "quitipbox2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScopedPointer>

#include <cmath>

namespace
{

// Gives null when no QLabel of that name lies below the box, and the tests use the result
// unchecked.
QLabel *label(QWidget *box, const char *name)
{
    return box->findChild<QLabel *>(QString::fromLatin1(name));
}

// A tip box owns one animation for its place and one for its opacity, so they are told apart by
// the property they drive. The first match wins, and null means there is none.
QPropertyAnimation *animationOf(QObject *box, const char *property)
{
    const QList<QPropertyAnimation *> animations = box->findChildren<QPropertyAnimation *>();
    for (QPropertyAnimation *animation : animations) {
        if (animation->propertyName() == property) {
            return animation;
        }
    }
    return nullptr;
}

TEST(QUITipBox2, RestsInTheBottomRightOfTheAreaCountingItsOffset)
{
    const struct {
        QRect area;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {1590, 840}},
        {{0, 40, 1280, 984}, {950, 824}},      // a top panel of 40 pixels
        {{1920, 200, 1280, 800}, {2870, 800}}, // a second screen beside and below
    };
    // The box's far corner is the area's origin plus its size, less 330 x 200. With the top panel:
    // 0 + 1280 - 330 = 950 and 40 + 984 - 200 = 824. Leaving out the offset would give 784, and on
    // the second screen x would be 950 instead of 2870.
    for (const auto &c : cases) {
        EXPECT_EQ(QUITipBox2::restingPlaceIn(c.area, QSize(330, 200)), c.expected);
    }
}

TEST(QUITipBox2, FixedSizeSlideAndFade)
{
    QUIHelper::showTipBox2(QStringLiteral("Note"), QStringLiteral("ok"), false, true, 5);
    QUITipBox2 *box = QUITipBox2::Instance();
    EXPECT_EQ(box->objectName(), QStringLiteral("QUITipBox2Class"));
    EXPECT_EQ(box->size(), QSize(330, 200));
    EXPECT_TRUE(box->isVisible());
    // The second flag chooses the alignment: true centres the text, and false, as in the next
    // test, sets it left and vertically centred.
    EXPECT_EQ(label(box, "QUILabInfo")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label(box, "QUILabInfo")->font().pixelSize(), 15);

    const QRect area = QUIHelper::getScreenRect(true);
    const QPoint rest = QUITipBox2::restingPlaceIn(area, box->size());
    QPropertyAnimation *slide = animationOf(box, "pos");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 500);
    // The slide begins with the box's top edge on the lower edge of the area, so it rises into
    // view without moving sideways.
    EXPECT_EQ(slide->startValue().toPoint(), QPoint(rest.x(), area.y() + area.height()));
    EXPECT_EQ(slide->endValue().toPoint(), rest);
    // Jumping to the last moment applies the end value at once, so the test need not wait half a
    // second.
    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(box->pos(), rest);

    QPropertyAnimation *fade = animationOf(box, "windowOpacity");
    ASSERT_NE(fade, nullptr);
    // The timeout is given in seconds and the animation takes milliseconds: 5 becomes 5000.
    EXPECT_EQ(fade->duration(), 5000);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);

    // Pointer over the box: full opacity, fade held; leaving resumes it.
    fade->setCurrentTime(4000);
    // At 4000 of 5000 ms the opacity is 1 - 0.8^5 = 0.67, so the full opacity checked below can
    // come just from the box's answer to the pointer.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Paused);
    EXPECT_DOUBLE_EQ(box->windowOpacity(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);

    // Near the end of the fade the box hides itself.
    fade->setCurrentTime(4900);
    // At 4900 of 5000 ms the opacity is 1 - 0.98^5, about 0.1, well under the half at which the
    // box hides. It is gone before the animation has finished.
    EXPECT_FALSE(box->isVisible());
    box->close();
}

TEST(QUITipBox2, HidesWhenTheFadeFallsBelowHalf)
{
    QUIHelper::showTipBox2(QStringLiteral("Note"), QStringLiteral("fading"), false, false, 10);
    QUITipBox2 *box = QUITipBox2::Instance();
    EXPECT_EQ(label(box, "QUILabInfo")->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QPropertyAnimation *fade = animationOf(box, "windowOpacity");
    // The two moments lie on either side of one half, which this curve crosses near 8700 of 10000
    // ms. A change of curve or threshold moves that crossing, and these times must then be chosen
    // anew.
    fade->setCurrentTime(8000); // 1 - 0.8^5 = 0.67: still shown
    EXPECT_TRUE(box->isVisible());
    fade->setCurrentTime(8800); // 1 - 0.88^5 = 0.47: hidden
    EXPECT_FALSE(box->isVisible());
    QUIHelper::hideTipBox2();
}

TEST(QUITipBox2, ZeroTimeoutHidesAtOnce)
{
    // The timeout defaults to zero here. An animation of no length goes straight to its end value
    // when started, so the opacity is 0 by the time the call returns.
    QUIHelper::showTipBox2(QStringLiteral("Note"), QStringLiteral("gone"));
    EXPECT_FALSE(QUITipBox2::Instance()->isVisible());
    EXPECT_DOUBLE_EQ(QUITipBox2::Instance()->windowOpacity(), 0.0);

    // Shown directly after a zero-length fade, it does not stay as an
    // invisible window on top.
    QUITipBox2::Instance()->setTip(QStringLiteral("Note"), QStringLiteral("gone"), false, true, 0);
    QUITipBox2::Instance()->show();
    // Gives a hide that was put off to the event loop the chance to run before the check.
    QApplication::processEvents();
    EXPECT_FALSE(QUITipBox2::Instance()->isVisible());
}

TEST(QUITipBox, SizeFollowsTheTextAndCountdownCloses)
{
    QUIHelper::showTipBox(QStringLiteral("Tip"), QStringLiteral("short"), false, true, 2);
    QUITipBox *box = QUITipBox::Instance();
    EXPECT_GE(box->width(), 280);
    EXPECT_GE(box->height(), 150);
    EXPECT_TRUE(box->isVisible());
    // A copy is needed, because the next call resizes this same shared box.
    const QSize shortSize = box->size();
    QUIHelper::showTipBox(QStringLiteral("Tip"),
                          QStringLiteral("a much longer tip text that needs far more room than the short one did"),
                          false, true, 2);
    EXPECT_GT(box->width(), shortSize.width());

    // The second showTipBox set the count to 2 again, so the first tick leaves 1 and the second
    // closes the box.
    ASSERT_TRUE(QMetaObject::invokeMethod(box, "countDown"));
    EXPECT_TRUE(box->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(box, "countDown"));
    EXPECT_FALSE(box->isVisible()) << "closed two ticks after setTip";
}

TEST(QUITipBox, HideSlidesOutOfView)
{
    QUIHelper::showTipBox(QStringLiteral("Tip"), QStringLiteral("sliding"), false, true, 0);
    QUITipBox *box = QUITipBox::Instance();
    // A timeout of 0 started no countdown, so the movement checked below comes from this call
    // alone.
    QUIHelper::hideTipBox();
    QPropertyAnimation *slide = animationOf(box, "pos");
    // The slide ends at the lower edge of the rectangle asked for with false, not of the one asked
    // for with true, where the other tip box rests.
    const QRect screen = QUIHelper::getScreenRect(false);
    EXPECT_EQ(slide->endValue().toPoint().y(), screen.y() + screen.height());
    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(box->y(), screen.y() + screen.height());
    // Hiding just moves the box. It still counts as visible, so the test closes it to keep it out
    // of later ones.
    EXPECT_TRUE(box->isVisible()) << "slid out, still open";
    box->close();
}

TEST(QUISplash, HalfTransparentWithAFrozenCountdownText)
{
    QUISplash splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("QUISplash"));
    // Qt keeps the window opacity in steps of 1/255, so 0.7 reads back as about 0.698 and needs a
    // tolerance.
    EXPECT_NEAR(splash.windowOpacity(), 0.7, 0.01);
    EXPECT_EQ(label(&splash, "QUILabInfo")->text(), QStringLiteral("请稍等, 正在疯狂努力加载中..."));
    EXPECT_EQ(label(&splash, "QUILabInfo")->font().pixelSize(), 30);
    EXPECT_GE(splash.width(), 420);

    // The 10 is the pixel size of the countdown text and the 5 is the number of ticks until the
    // splash closes.
    splash.setInfo(QStringLiteral("Loading"), 20, 10, 5, true);
    splash.show();
    QLabel *countDown = label(&splash, "QUILabCountDown");
    EXPECT_FALSE(countDown->isHidden());
    EXPECT_EQ(countDown->text(), QStringLiteral("Shut down countdown 5 s"));
    EXPECT_EQ(countDown->font().pixelSize(), 10);
    // Four ticks take the count from 5 to 1 while the text stays at 5. The fifth tick closes the
    // splash, so the count runs even though the label does not show it.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&splash, "countDown"));
        EXPECT_EQ(countDown->text(), QStringLiteral("Shut down countdown 5 s"));
        EXPECT_TRUE(splash.isVisible());
    }
    ASSERT_TRUE(QMetaObject::invokeMethod(&splash, "countDown"));
    EXPECT_FALSE(splash.isVisible());

    // A count of 0 must hide the label again, although the run before had shown it.
    splash.setInfo(QStringLiteral("No countdown"), 0, 0, 0, true);
    EXPECT_TRUE(countDown->isHidden());
}

TEST(QUIHelperPopups, ShowAndHideSplash)
{
    QUIHelper::showSplashInfo(QStringLiteral("wait"));
    EXPECT_TRUE(QUISplash::Instance()->isVisible());
    QUIHelper::hideSplashInfo();
    EXPECT_FALSE(QUISplash::Instance()->isVisible());
}

TEST(Loading, DefaultRingOnASquare)
{
    Loading loading;
    loading.resize(100, 100);
    // Qt holds back the resize event of a hidden widget until it is shown, and the ring is worked
    // out on resize, so the geometry is read after show().
    loading.show();
    // The ring is centred at 50, which puts dot 0 at 50 + 34 = 84. With its radius of 15 it
    // reaches 99 and stays inside the 100 pixels.
    EXPECT_FLOAT_EQ(loading.getRingRadius(), 34.0f);
    const QList<float> radii = loading.getRadii();
    ASSERT_EQ(radii.size(), 20);
    EXPECT_FLOAT_EQ(radii.first(), 15.0f);
    EXPECT_NEAR(radii.last(), 2.5f, 1e-4);
    const QList<QPointF> points = loading.getPoints();
    EXPECT_NEAR(points.first().x(), 84.0, 1e-4) << "dot 0 at the right";
    EXPECT_NEAR(points.first().y(), 50.0, 1e-4);
    EXPECT_GT(points.at(1).y(), 50.0) << "the next dot is clockwise, below on screen";
}

TEST(Loading, NonSquareUsesTheTopLeftSquare)
{
    Loading loading;
    loading.resize(200, 100);
    loading.show();
    EXPECT_FLOAT_EQ(loading.getRingRadius(), 34.0f);
    // The ring uses the 100 x 100 square at the left. Centred in the full width of 200, dot 0
    // would be at 100 + 34 = 134.
    EXPECT_NEAR(loading.getPoints().first().x(), 84.0, 1e-4);
}

TEST(Loading, EachPaintAdvancesTheHeadByOne)
{
    Loading loading;
    loading.resize(100, 100);
    loading.show();
    const int before = loading.headIndex();
    // grab() paints at once and the event loop does not run in between, so two grabs are exactly
    // two paints.
    loading.grab();
    loading.grab();
    EXPECT_EQ(loading.headIndex(), before + 2);
}

TEST(Loading, FewDotsAndCountChangesRebuildTheRing)
{
    Loading loading;
    loading.resize(100, 100);
    loading.show();
    // Counts of 0 and below are raised to one dot. A single dot has no second one to shrink
    // towards, which is the case where a radius step could become infinite or NaN.
    for (int count : {1, 0, -4, 2, 7}) {
        SCOPED_TRACE(count);
        loading.setCount(count);
        const int dots = qMax(count, 1);
        EXPECT_EQ(loading.getRadii().size(), dots);
        EXPECT_EQ(loading.getPoints().size(), dots);
        for (float r : loading.getRadii()) {
            EXPECT_TRUE(std::isfinite(r));
        }
        loading.grab(); // paints without reaching past the ring
    }
    loading.setMaxRadius(50);
    EXPECT_FLOAT_EQ(loading.getRadii().first(), 15.0f) << "radii change at the next resize";
    // One pixel more is enough, but the size has to differ, since resizing to the present size
    // sends no event. The largest dot's radius is half the value set: 50 gives 25.
    loading.resize(101, 101);
    EXPECT_FLOAT_EQ(loading.getRadii().first(), 25.0f);
}

TEST(QUIHelperPopups, LoadingMovieOverAWindow)
{
    QWidget window;
    window.setGeometry(300, 200, 400, 300);
    window.show();
    QUIHelper::showLoadingMovie(100, QColor(Qt::red), 10, 1, 20, &window, false);
    Loading *loading = Loading::Instance();
    EXPECT_EQ(loading->parentWidget(), &window);
    EXPECT_EQ(loading->size(), QSize(100, 100));
    EXPECT_TRUE(loading->isRunning());
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(QUIHelper::centerBaseForm, &window);
    // The position is relative to the parent: (400 - 100) / 2 = 150 and (300 - 100) / 2 = 100. The
    // window's own place on the screen, (300, 200), does not count.
    EXPECT_EQ(loading->pos(), QPoint(150, 100)) << "centred inside the window it covers";
    EXPECT_FLOAT_EQ(loading->getRadii().first(), 5.0f);

    QUIHelper::hideLoadingMovie();
    // Letting go of the parent keeps the shared ring alive, as a QWidget deletes its children when
    // it is destroyed.
    EXPECT_EQ(loading->parentWidget(), nullptr);
    EXPECT_FALSE(loading->isRunning());
    EXPECT_FALSE(loading->isVisible());
}

TEST(QUIHelperPopups, LoadingGoneWithItsWindowIsMadeAnew)
{
    {
        QWidget window;
        window.resize(200, 200);
        QUIHelper::showLoadingMovie(100, QColor(Qt::blue), 10, 1, 20, &window, true);
        EXPECT_FALSE(Loading::Instance()->isVisible()) << "noShow";
    }
    // The window has just deleted the ring as its child, so Instance() has to notice that and
    // build another instead of handing back the old address.
    Loading *fresh = Loading::Instance();
    ASSERT_NE(fresh, nullptr);
    QUIHelper::showLoadingMovie(50, QColor(Qt::blue), 10, 1, 20, nullptr, true);
    // Read through the pointer taken before the call, so this also shows that showLoadingMovie
    // used the new ring rather than making a third.
    EXPECT_EQ(fresh->size(), QSize(50, 50));
    QUIHelper::hideLoadingMovie();
}

TEST(QUIHelperPopups, CentringAfterTheLoadingsWindowIsGoneUsesTheScreen)
{
    {
        QWidget window;
        window.setGeometry(300, 200, 400, 300);
        window.show();
        QUIHelper::showLoadingMovie(100, QColor(Qt::red), 10, 1, 20, &window, false);
        // Checked first, because the null test after the block would prove nothing if the pointer
        // had never been set.
        ASSERT_EQ(QUIHelper::centerBaseForm, &window);
    }
    EXPECT_EQ(QUIHelper::centerBaseForm, nullptr) << "let go with the window it named";
    QWidget form;
    form.resize(120, 80);
    QUIHelper::setFormInCenter(&form);
    const QRect screen = QUIHelper::getScreenRect(true);
    // The 60 and 40 are half of the form's 120 x 80.
    EXPECT_EQ(form.pos(), QPoint(screen.x() + screen.width() / 2 - 60, screen.y() + screen.height() / 2 - 40));
}

} // namespace
