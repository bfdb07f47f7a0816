// The live preview window over fake TAVO cameras: one picture per channel,
// the inset at a third of the video area (rounded) in the top-left corner,
// the swap by double click and the layout after it, three channels left where
// they are, Space and Escape (also in full screen), full screen by double
// click, refused starts, and what the window shows.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app_values.h"
#include "frm_ipc_ptz.h"
#include "frm_preview.h"
#include "frm_preview_form.h"
#include "live_video_widget.h"
#include "preview_test_support.h"

namespace
{

// Dividing by 3.0 keeps the fraction for qRound; an integer division would turn 902 / 3 into 300
// instead of 301.
QSize thirdOf(const QSize &area)
{
    return QSize(qRound(area.width() / 3.0), qRound(area.height() / 3.0));
}

// Sends the double click event alone and synchronously, without the press and release a real mouse
// adds, so no drag of an inset can begin. The event can live on the stack because sendEvent does
// not take ownership.
void doubleClick(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    QMouseEvent event(QEvent::MouseButtonDblClick, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// sendEvent delivers to the given widget whatever has the focus, so a test can choose which widget
// of the window receives the key.
void pressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class FrmPreviewTest : public PreviewTest
{
  protected:
    void TearDown() override
    {
        // The streams are stopped before the base fixture is torn down. cursorAutoHide outlives
        // the window, and some tests end in full screen, so it is reset for the next test.
        window.stop();
        window.hide();
        cursorAutoHide = false;
        PreviewTest::TearDown();
    }
    QWidget *videoArea() const { return window.form()->QUIWidgetMain; }
    // The index is the channel, not the role: after a swap picture(0) is the inset.
    QWidget *picture(int index) const { return window.videoWidgetList().at(index).data(); }
    // The channel count also names the camera, so two channels give SN-2. The window is resized
    // before the start so that the pictures are first laid out at a known size.
    void startCamera(int channels)
    {
        window.resize(640, 400);
        window.start(addCamera(QStringLiteral("SN-%1").arg(channels), channels), TransportTavo);
        ASSERT_EQ(window.videoWidgetList().size(), channels);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    FrmPreview window;
};

TEST_F(FrmPreviewTest, OneChannelShowsOnePictureAndDoubleClickTogglesFullScreen)
{
    startCamera(1);
    EXPECT_EQ(window.mainVideoIndex(), 0);
    // -1 stands for no inset, which is the case with a single channel.
    EXPECT_EQ(window.insetVideoIndex(), -1);
    EXPECT_EQ(window.insetMoverCount(), 0);
    EXPECT_EQ(picture(0)->size(), videoArea()->size());
    EXPECT_FALSE(window.videoWidgetList()[0]->getWidgetPara().muted);
    EXPECT_EQ(window.ptzPanel()->currentSerialNumber(), QStringLiteral("SN-1"));

    doubleClick(picture(0));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(cursorAutoHide);
    EXPECT_TRUE(window.form()->QUIWidgetTitle->isHidden());
    // The same double click goes back, and the title row and the cursor flag must be restored with
    // the window state.
    doubleClick(picture(0));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(cursorAutoHide);
    EXPECT_FALSE(window.form()->QUIWidgetTitle->isHidden());
}

TEST_F(FrmPreviewTest, TwoChannelsInsetIsAThirdOfTheVideoAreaRoundedAtTheTopLeft)
{
    startCamera(2);
    EXPECT_EQ(window.mainVideoIndex(), 0);
    EXPECT_EQ(window.insetVideoIndex(), 1);
    EXPECT_EQ(window.insetMoverCount(), 1);
    EXPECT_FALSE(window.videoWidgetList()[0]->getWidgetPara().muted);
    EXPECT_TRUE(window.videoWidgetList()[1]->getWidgetPara().muted);
    // Window sizes whose video area leaves each remainder of a division by 3
    // (the offscreen screen is 800 x 600, the window's maximum).
    for (const QSize &size : {QSize(640, 400), QSize(701, 450), QSize(702, 451), QSize(700, 433)}) {
        window.resize(size);
        // Handles pending events so that the layout has taken the new size before the geometries
        // are read.
        QApplication::processEvents();
        const QSize area = videoArea()->size();
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(area.width()).arg(area.height()).toStdString());
        EXPECT_EQ(picture(0)->geometry(), QRect(QPoint(0, 0), area));
        // Every resize puts the single inset back at the origin and computes its size again from
        // the new area.
        EXPECT_EQ(picture(1)->geometry(), QRect(QPoint(0, 0), thirdOf(area)));
    }
    // 900 / 3 rounds nowhere; 901 / 3 = 300.33 -> 300; 902 / 3 = 300.67 -> 301.
    EXPECT_EQ(thirdOf(QSize(901, 902)), QSize(300, 301));
}

TEST_F(FrmPreviewTest, DoubleClickOnTheInsetSwapsItWithTheMainPicture)
{
    startCamera(2);
    // Moves the inset away from its default corner; otherwise the test could not tell whether the
    // swap keeps a dragged position.
    picture(1)->move(40, 30); // dragged by the user
    const QRect mainGeometry = picture(0)->geometry();
    const QRect insetGeometry = picture(1)->geometry();

    doubleClick(picture(1));
    EXPECT_EQ(window.mainVideoIndex(), 1);
    EXPECT_EQ(window.insetVideoIndex(), 0);
    EXPECT_EQ(window.insetMoverCount(), 1);
    // The two pictures trade rectangles exactly: channel 1 gets the full area, and channel 0 gets
    // the small rectangle at (40, 30).
    EXPECT_EQ(picture(1)->geometry(), mainGeometry);
    EXPECT_EQ(picture(0)->geometry(), insetGeometry);
    EXPECT_FALSE(window.isFullScreen());

    // A later resize puts the new inset back to the corner at a third.
    window.resize(701, 452);
    QApplication::processEvents();
    EXPECT_EQ(picture(1)->geometry(), QRect(QPoint(0, 0), videoArea()->size()));
    // The inset's dragged position does not survive the resize, and the roles stay swapped:
    // channel 0 is the one that is shrunk into the corner.
    EXPECT_EQ(picture(0)->geometry(), QRect(QPoint(0, 0), thirdOf(videoArea()->size())));

    // Swapped back; a double click on the main picture is full screen again.
    doubleClick(picture(0));
    EXPECT_EQ(window.mainVideoIndex(), 0);
    // The first double click hit channel 0 as the inset and swapped it; this one hits it as the
    // main picture, so the same action now means full screen.
    doubleClick(picture(0));
    EXPECT_TRUE(window.isFullScreen());
    // Audio stays with channel 0 whichever picture is large.
    EXPECT_FALSE(window.videoWidgetList()[0]->getWidgetPara().muted);
}

TEST_F(FrmPreviewTest, ThreeChannelsInsetsStayWhereTheyAreAndCannotBeSwapped)
{
    // Four channels give one main picture and three insets. Each inset can be dragged, but
    // insetVideoIndex stays -1 because no single one is the partner for a swap.
    startCamera(4);
    EXPECT_EQ(window.mainVideoIndex(), 0);
    EXPECT_EQ(window.insetVideoIndex(), -1);
    EXPECT_EQ(window.insetMoverCount(), 3);
    // Taken before the resize on purpose: with several insets a resize changes neither their size
    // nor their place, so the old third is still expected afterwards.
    const QSize third = thirdOf(videoArea()->size());
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(picture(i)->geometry(), QRect(QPoint(0, 0), third)) << i;
        EXPECT_TRUE(window.videoWidgetList()[i]->getWidgetPara().muted) << i;
    }
    picture(2)->move(100, 50);
    window.resize(760, 560);
    QApplication::processEvents();
    EXPECT_EQ(picture(0)->size(), videoArea()->size());
    EXPECT_EQ(picture(1)->geometry(), QRect(QPoint(0, 0), third));
    EXPECT_EQ(picture(2)->geometry(), QRect(QPoint(100, 50), third));

    // With several insets a double click on one neither swaps nor toggles full screen.
    doubleClick(picture(3));
    EXPECT_EQ(window.mainVideoIndex(), 0);
    EXPECT_EQ(window.insetVideoIndex(), -1);
    EXPECT_FALSE(window.isFullScreen());
}

TEST_F(FrmPreviewTest, EscapeLeavesFullScreenFirstThenCloses)
{
    startCamera(1);
    QSignalSpy closed(&window, &FrmPreview::sig_previewClosed);
    window.showFullScreen();
    ASSERT_TRUE(window.isFullScreen());
    // The first Escape goes to the video area and the second to the picture, so both widgets are
    // shown to pass the key on.
    pressKey(videoArea(), Qt::Key_Escape);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closed.count(), 0);
    // Video may not have arrived yet, so existing video widgets also count as proof that leaving
    // full screen did not stop the preview.
    EXPECT_TRUE(window.isRunning() || !window.videoWidgetList().isEmpty());

    pressKey(picture(0), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.count(), 1);
    // Closing releases the video widgets as well, so nothing keeps streaming behind a hidden
    // window.
    EXPECT_TRUE(window.videoWidgetList().isEmpty());
    EXPECT_FALSE(window.isRunning());
}

TEST_F(FrmPreviewTest, SpaceAsksForTheNextCameraAlsoInFullScreen)
{
    startCamera(2);
    QSignalSpy next(&window, &FrmPreview::sig_spaceKeyPressed);
    pressKey(videoArea(), Qt::Key_Space);
    pressKey(window.form()->QUIWidgetTitle, Qt::Key_Space);
    window.showFullScreen();
    pressKey(picture(1), Qt::Key_Space);
    // One signal for each of the three presses: on the video area, on the title row and on the
    // inset in full screen. The window only asks; with no controller here, the camera stays the
    // same.
    EXPECT_EQ(next.count(), 3);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FrmPreviewTest, RefusedStartsChangeNothing)
{
    // A null device must be turned away before the window is shown or a widget is made. The
    // queries then have no channel 0 to read and must all answer false.
    window.start(QSharedPointer<KNetDevice>(), TransportTavo);
    EXPECT_TRUE(window.videoWidgetList().isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isRunning());
    EXPECT_FALSE(window.isReadStreamTimeout());
    EXPECT_FALSE(window.isOpenStreamTimeout());
    EXPECT_FALSE(window.isStreamExceedMax());
}

TEST_F(FrmPreviewTest, PtzPanelTogglesAndIsHiddenByStop)
{
    startCamera(1);
    window.togglePtzPanel();
    EXPECT_TRUE(window.ptzPanel()->isVisible());
    EXPECT_EQ(window.ptzPanel()->parentWidget(), videoArea());
    window.togglePtzPanel();
    EXPECT_FALSE(window.ptzPanel()->isVisible());
    // The panel is opened again so that the last check shows stop() hiding it and not the earlier
    // toggle.
    window.togglePtzPanel();
    window.stop();
    EXPECT_FALSE(window.ptzPanel()->isVisible());
}

// Distinct colours in a region of a grab: a plain background has one or two.
int coloursIn(const QImage &image, const QRect &region)
{
    // Samples every fourth pixel in both directions, which is enough to tell video from a plain
    // area and keeps repeated calls cheap. QRect's right() and bottom() are the last pixels
    // inside, hence the <= in the loops.
    QSet<QRgb> colours;
    for (int y = region.top(); y <= region.bottom(); y += 4)
        for (int x = region.left(); x <= region.right(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// What the window shows: the moving main picture fills the video area and the
// inset's picture sits in its corner on top of it.
TEST_F(FrmPreviewTest, ShowsMovingVideoWithTheInsetOnTop)
{
    startCamera(2);
    const QString sn = QStringLiteral("SN-2");
    // Frames are fed only after the media of both channels is on, so the first ones are not sent
    // too early.
    ASSERT_TRUE(waitUntil([&]() { return fakeOf(sn)->mediaOn(0, 0) && fakeOf(sn)->mediaOn(1, 0); }));
    const QSize third = thirdOf(videoArea()->size());
    const QRect insetRegion(QPoint(0, 0), third);
    // Starts 4 pixels past the inset's lower right corner, so it contains only the main picture.
    // With a third of 200 x 120 it runs from (204, 124) to (403, 243).
    const QRect mainRegion(QPoint(third.width() + 4, third.height() + 4), third);
    auto grabArea = [&]() { return videoArea()->grab().toImage(); };

    feed(sn, 0, 10);
    QImage first;
    ASSERT_TRUE(waitUntil([&]() {
        // The grab is kept outside the lambda, so the last image tried serves both the failure
        // message and the later comparison.
        first = grabArea();
        return window.isRunning() && coloursIn(first, insetRegion) >= 4 && coloursIn(first, mainRegion) >= 4;
    })) << "inset "
        << coloursIn(first, insetRegion) << " colours, main " << coloursIn(first, mainRegion);
    feed(sn, 10, 40);
    QImage second;
    ASSERT_TRUE(waitUntil([&]() {
        second = grabArea();
        // Only the main region is compared, so movement in the inset alone cannot satisfy the
        // wait.
        return second.copy(mainRegion) != first.copy(mainRegion);
    })) << "the picture did not move";
    // Saves the image for viewing only when the variable is set; even an empty value counts as
    // set.
    if (qEnvironmentVariableIsSet("PREVIEW_TEST_SAVE"))
        second.save(QStringLiteral("/tmp/pv-second.png"));
    EXPECT_FALSE(window.isReadStreamTimeout());
}

} // namespace
