// The video widget base offscreen: layout from the stream thread's picture
// size, re-layout only for scale and border changes, painting of the RGB
// picture, background and overlays (read back by grabbing the widget),
// digital zoom by wheel and drag, file drops, and frames that arrive while
// the widget is not running.
#include <QLabel>
#include <QMimeData>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "banner_widget.h"

#include "widgets_support.h"

namespace
{

// Counts the resize events a widget receives.
class ResizeCounter : public QObject
{
  public:
    int count = 0;
    // Returning false lets the event go on to the widget, so counting does not stop the widget
    // from handling its resize.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};

// Feeds a video widget by hand from an idle thread object, so sizes, frames and their order are
// under the test's control. Base classes are constructed before members, and SetUp runs after
// both, so whatever the widget member needs at construction has to come from the WithApplication
// base and not from SetUp.
class VideoWidgetTest : public ::testing::Test, private WithApplication
{
  protected:
    void SetUp() override
    {
        widgetApplication();
        widget.resize(320, 240);
        widget.setVideoThread(&thread);
    }

    // Shows the widget, marks it running and hands it one RGB picture as the
    // stream thread would.
    void showPicture(const QImage &picture)
    {
        // The order matters. The widget must be started before the picture is emitted, since a
        // frame that reaches a stopped widget clears it. The size goes to the thread before
        // layoutNow, because the layout takes it from the thread and not from the image. Callers
        // read the image as soon as this returns, without running the event loop.
        widget.setVideoMode(VideoMode_Painter);
        widget.show();
        widget.started();
        thread.setSize(picture.width(), picture.height());
        widget.layoutNow();
        emit thread.receiveImage(picture, 0);
    }

    // QWidget::grab paints the widget during the call, so no event loop has to run before the
    // pixels are read.
    QImage grab() { return widget.grab().toImage(); }

    // Declared before the widget and therefore destroyed after it, so the widget does not outlive
    // the thread it was given.
    IdleThread thread;
    TestVideoWidget widget;
};

} // namespace

TEST_F(VideoWidgetTest, LayoutFollowsTheThreadsPictureAndRotation)
{
    widget.resize(800, 600);
    thread.setSize(1920, 1080);
    widget.layoutNow();
    // 1920x1080 scaled to a width of 800 is 450 high. The centre of an 800x600 rectangle is (399,
    // 299) in QRect's integer arithmetic, which gives a corner of (399 - 400, 299 - 225) = (-1,
    // 74). Even corners move to the next odd number, hence 75.
    EXPECT_EQ(widget.getVideoRect(), QRect(-1, 75, 800, 450));
    EXPECT_EQ(widget.getHwndWidget()->geometry(), QRect(-1, 75, 800, 450));
    // The OSD layer spans the whole widget, including the bars above and below the picture.
    EXPECT_EQ(widget.getOsdWidget()->geometry(), QRect(0, 0, 800, 600));

    // A quarter-turned stream lays out with width and height swapped.
    thread.setSize(1080, 1920);
    // 1080x1920 turned by 90 degrees counts as 1920x1080, so the rectangle must equal the one
    // above.
    thread.setRotate(90);
    widget.layoutNow();
    EXPECT_EQ(widget.getVideoRect(), QRect(-1, 75, 800, 450));

    // Fill with no border covers the whole widget.
    thread.setRotate(0);
    widget.setScaleMode(ScaleMode_Fill);
    widget.layoutNow();
    // Fill starts at (0, 0), without the odd corner that centring gives.
    EXPECT_EQ(widget.getVideoRect(), QRect(0, 0, 800, 600));
}

TEST_F(VideoWidgetTest, OnlyScaleOrBorderChangesPostAResize)
{
    ResizeCounter counter;
    widget.installEventFilter(&counter);
    // Events still pending from the set-up are delivered first and the count is then reset, so
    // that just the changes below are measured.
    QCoreApplication::processEvents();
    counter.count = 0;

    WidgetPara para = widget.getWidgetPara();
    para.textColor = Qt::yellow;
    para.bgText = QStringLiteral("no video");
    widget.setWidgetPara(para);
    QCoreApplication::processEvents();
    // Text and colour affect painting but not geometry, so they must not cause a new layout.
    EXPECT_EQ(counter.count, 0);

    para.borderWidth = 4;
    widget.setWidgetPara(para);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 1);

    widget.setScaleMode(ScaleMode_Aspect);
    widget.setScaleMode(ScaleMode_Aspect);
    QCoreApplication::processEvents();
    // The count was 1 after the border change. Setting the same mode twice adds one event, not
    // two.
    EXPECT_EQ(counter.count, 2);
    widget.removeEventFilter(&counter);
}

TEST_F(VideoWidgetTest, PaintsThePictureInsideItsRectangle)
{
    showPicture(solidImage(160, 120, Qt::red));
    ASSERT_FALSE(widget.getImage().isNull());
    // 160 x 120 in 320 x 240, natural size: (79, 59) to (238, 178).
    EXPECT_EQ(widget.getVideoRect(), QRect(79, 59, 160, 120));
    const QImage shot = grab();
    EXPECT_TRUE(near(shot.pixel(160, 120), Qt::red)) << std::hex << shot.pixel(160, 120);
    // (100, 70) is near the top-left corner but inside, while (10, 10) and (300, 220) lie in the
    // bars outside the picture.
    EXPECT_TRUE(near(shot.pixel(100, 70), Qt::red));
    EXPECT_FALSE(near(shot.pixel(10, 10), Qt::red));
    EXPECT_FALSE(near(shot.pixel(300, 220), Qt::red));
}

TEST_F(VideoWidgetTest, BackgroundTextOrImageWhileThereIsNoPicture)
{
    widget.show();
    WidgetPara para = widget.getWidgetPara();
    para.textColor = Qt::white;
    para.bgTextSize = 60;
    para.bgText = QStringLiteral("MMMM");
    widget.setWidgetPara(para);
    QImage shot = grab();
    int white = 0;
    // Scans 200 columns along the middle row. Glyph shapes depend on the installed font, so the
    // check asks for more than 10 white pixels and not for an exact pattern.
    for (int x = 60; x < 260; ++x)
        white += near(shot.pixel(x, 120), Qt::white, 40) ? 1 : 0;
    EXPECT_GT(white, 10);

    // The text is still set, so this also shows that the image is drawn in its place.
    para.bgImage = solidImage(40, 30, Qt::blue);
    widget.setWidgetPara(para);
    shot = grab();
    EXPECT_TRUE(near(shot.pixel(160, 120), Qt::blue)) << std::hex << shot.pixel(160, 120);
    // The 40x30 image keeps its size in the centre, covering about x 140 to 179, so x = 100 must
    // stay clear of it.
    EXPECT_FALSE(near(shot.pixel(100, 120), Qt::blue));
}

TEST_F(VideoWidgetTest, OsdItemsAreKeptByNameAndDrawnInOrder)
{
    showPicture(solidImage(320, 240, Qt::black));
    OsdInfo first;
    first.name = QStringLiteral("logo");
    first.format = 4;
    first.image = solidImage(20, 10, Qt::green);
    first.position = 0;
    widget.setOsd(first);
    EXPECT_EQ(widget.osdCount(), 1);

    // The same name changes the item in place; appending adds a second.
    OsdInfo moved = first;
    moved.position = 2;
    // setOsd looks the item up by name: an unknown name is added, a known one is overwritten.
    // Position 2 is the top-right corner, 0 the top-left and 1 the bottom-left.
    widget.setOsd(moved);
    EXPECT_EQ(widget.osdCount(), 1);
    OsdInfo second = first;
    second.image = solidImage(20, 10, Qt::magenta);
    second.position = 1;
    // The copy still carries the name "logo". appendOsd does not look for an existing name, so the
    // list now holds two items with the same one.
    widget.appendOsd(second);
    EXPECT_EQ(widget.osdCount(), 2);

    const QImage shot = grab();
    // Area (5, 5, 310, 230): top-right at (290, 5); bottom-left at (5, 220).
    EXPECT_TRUE(near(shot.pixel(300, 10), Qt::green)) << std::hex << shot.pixel(300, 10);
    // The top-left corner must be empty again, which shows that the item moved and was not drawn a
    // second time.
    EXPECT_FALSE(near(shot.pixel(10, 10), Qt::green));
    EXPECT_TRUE(near(shot.pixel(10, 225), Qt::magenta)) << std::hex << shot.pixel(10, 225);

    // Two items are called "logo" and one remains, so a removal takes out a single match. Removing
    // an unknown name below changes nothing.
    widget.removeOsd(QStringLiteral("logo"));
    EXPECT_EQ(widget.osdCount(), 1);
    widget.removeOsd(QStringLiteral("nothing"));
    widget.clearOsd();
    EXPECT_EQ(widget.osdCount(), 0);
}

TEST_F(VideoWidgetTest, GraphsAreDrawnIntoThePicture)
{
    showPicture(solidImage(320, 240, Qt::black));
    GraphInfo box;
    box.name = QStringLiteral("box");
    box.borderColor = Qt::yellow;
    box.borderWidth = 2;
    box.rect = QRect(50, 50, 100, 60);
    widget.appendGraph(box);
    GraphInfo nothing;
    nothing.name = QStringLiteral("nothing");
    nothing.points = {QPoint(200, 200)};
    widget.appendGraph(nothing);
    // Called for its painting alone: the grabbed result is dropped, and the pixels are read from
    // the widget's own image, into which the graphs are drawn.
    grab();
    const QImage picture = widget.getImage();
    // The rectangle starts at (50, 50) and is 100 wide, so its top edge runs along y = 50 and its
    // right edge near x = 150. (100, 80) lies inside and stays black because the box is not
    // filled.
    EXPECT_TRUE(near(picture.pixel(100, 50), Qt::yellow)) << std::hex << picture.pixel(100, 50);
    EXPECT_TRUE(near(picture.pixel(150, 80), Qt::yellow));
    EXPECT_TRUE(near(picture.pixel(100, 80), Qt::black));
    // One point draws nothing.
    EXPECT_TRUE(near(picture.pixel(200, 200), Qt::black));
    // The graph with a single point draws nothing but is still stored and counted.
    EXPECT_EQ(widget.graphCount(), 2);
    widget.removeGraph(QStringLiteral("box"));
    EXPECT_EQ(widget.graphCount(), 1);
}

TEST_F(VideoWidgetTest, WheelAndDragMoveTheZoomRectangle)
{
    widget.show();
    widget.started();
    // The picture and the zoom window start out equal, which is the fully zoomed-out state.
    widget.setImageRect(QRectF(0, 0, 1920, 1080));
    widget.setZoomRect(QRectF(0, 0, 1920, 1080));

    // Without digital zoom the wheel changes nothing.
    QWheelEvent idle(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &idle);
    EXPECT_EQ(widget.getZoomRect(), QRectF(0, 0, 1920, 1080));

    widget.setDigitalZoom(true);
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &notch);
    const QRectF zoomed = widget.getZoomRect();
    // One notch takes 16 off the width, 8 on each side: 1920 - 16 = 1904. The height shrinks in
    // proportion, 16 * 1080 / 1920 = 9, so the top moves by 4.5.
    EXPECT_DOUBLE_EQ(zoomed.x(), 8.0);
    EXPECT_DOUBLE_EQ(zoomed.width(), 1904.0);
    EXPECT_DOUBLE_EQ(zoomed.y(), 4.5);

    // Zooming in stops at a quarter of the picture.
    widget.setZoomRect(QRectF(100, 100, 480, 500));
    // The width of 480 is already 1920 / 4. The height of 500 is still above its own quarter, 270,
    // so reaching the limit in one dimension is enough to stop the zoom.
    QCoreApplication::sendEvent(&widget, &notch);
    EXPECT_EQ(widget.getZoomRect(), QRectF(100, 100, 480, 500));

    // Zooming out stops at the picture's edges.
    widget.setZoomRect(QRectF(0, 0, 1900, 1000));
    QWheelEvent back(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // The window starts in the corner, so growing it on both sides would push its top-left to
    // negative coordinates. It has to be held at (0, 0), with the right edge no further than 1920.
    QCoreApplication::sendEvent(&widget, &back);
    EXPECT_EQ(widget.getZoomRect().topLeft(), QPointF(0, 0));
    EXPECT_LE(widget.getZoomRect().right(), 1920.0);

    // Dragging right by a tenth of the widget moves the window left by a
    // tenth of its width.
    widget.setZoomRect(QRectF(400, 200, 960, 540));
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(160, 120));
    // The event names the left button as held, which makes the movement a drag and not a plain
    // hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(192, 120), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(192, 120));
    // The pointer moves 32 of 320 pixels, a tenth. A tenth of the window's width of 960 is 96, and
    // 400 - 96 = 304. The pointer's y does not change, so neither does the window's.
    EXPECT_DOUBLE_EQ(widget.getZoomRect().x(), 304.0);
    EXPECT_DOUBLE_EQ(widget.getZoomRect().y(), 200.0);
}

TEST_F(VideoWidgetTest, DropOfAFileEmitsItsPath)
{
    QSignalSpy drops(&widget, &AbstractVideoWidget::sig_fileDrag);
    // A drop event keeps a pointer to its mime data and does not own it, so the data must outlive
    // every event built on it.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/clip one.mp4"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    widget.drop(&drop);
    ASSERT_EQ(drops.count(), 1);
    // The space in the name checks that a plain local path is emitted, not a percent-encoded URL.
    EXPECT_EQ(drops.at(0).at(0).toString(), QStringLiteral("/tmp/clip one.mp4"));

    // Model data without a tree widget behind it, or plain text: nothing.
    QMimeData items;
    items.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    QDropEvent fromModel(QPointF(5, 5), Qt::CopyAction, &items, Qt::LeftButton, Qt::NoModifier);
    widget.drop(&fromModel);
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDropEvent plain(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    widget.drop(&plain);
    // Still the one signal from the file drop, so neither of the last two drops emitted anything.
    EXPECT_EQ(drops.count(), 1);

    QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &text, Qt::LeftButton, Qt::NoModifier);
    widget.dragEnter(&enterText);
    EXPECT_FALSE(enterText.isAccepted());
    QDragEnterEvent enterFiles(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
    widget.dragEnter(&enterFiles);
    EXPECT_TRUE(enterFiles.isAccepted());
    // The source offers both copy and link, and the widget settles on link for files.
    EXPECT_EQ(enterFiles.dropAction(), Qt::LinkAction);
}

TEST_F(VideoWidgetTest, PicturesFromOthersOrWhileStoppedAreNotShown)
{
    showPicture(solidImage(64, 48, Qt::red));
    ASSERT_FALSE(widget.getImage().isNull());
    OsdInfo label;
    label.name = QStringLiteral("label");
    widget.appendOsd(label);

    // Another thread's picture is ignored.
    IdleThread other;
    // Connected straight to the slot, so the picture does reach the widget and has to be turned
    // down there, by comparing its sender with the widget's own thread.
    QObject::connect(&other, SIGNAL(receiveImage(QImage, int)), &widget, SLOT(receiveImage(QImage, int)));
    emit other.receiveImage(solidImage(64, 48, Qt::blue), 0);
    EXPECT_EQ(widget.getImage().pixel(0, 0), QColor(Qt::red).rgb());

    // A frame while the widget does not run clears it.
    widget.finished();
    emit thread.receiveImage(solidImage(64, 48, Qt::blue), 0);
    // The late frame is not merely dropped: it also clears the picture already shown and the OSD
    // items, which is why a label was added beforehand.
    EXPECT_TRUE(widget.getImage().isNull());
    EXPECT_EQ(widget.osdCount(), 0);
}

TEST_F(VideoWidgetTest, APictureQueuedByAThreadFreedBeforeItArrivesIsNotShown)
{
    // A stopped widget has no thread; a picture its last thread queued
    // before it was freed arrives without a sender, as a still picture
    // would, and must not be shown.
    widget.setVideoMode(VideoMode_Painter);
    widget.show();
    widget.started();
    // The widget now expects no thread at all. A sender that has been deleted is also reported as
    // null, so a bare comparison of the two would match and let the picture through.
    widget.setVideoThread(nullptr);
    auto *gone = new IdleThread;
    QObject::connect(gone, SIGNAL(receiveImage(QImage, int)), &widget, SLOT(receiveImage(QImage, int)),
                     Qt::QueuedConnection);
    // The queued connection copies the picture into an event posted to the widget. Deleting the
    // sender does not withdraw that event, so processEvents still delivers it.
    emit gone->receiveImage(solidImage(64, 48, Qt::blue), 0);
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.getImage().isNull());
}

TEST_F(VideoWidgetTest, SetImageShowsAStillPictureWithoutAThread)
{
    widget.setVideoThread(nullptr);
    widget.show();
    widget.started();
    widget.setImage(QImage());
    EXPECT_TRUE(widget.getImage().isNull());
    widget.setImage(solidImage(100, 50, Qt::cyan));
    ASSERT_FALSE(widget.getImage().isNull());
    // There is no layoutNow here: the new picture's layout is left to the event loop, which must
    // run before the rectangle is read.
    QCoreApplication::processEvents();
    // With no thread to ask, the size comes from the still image, shown at its natural 100x50.
    EXPECT_EQ(widget.getVideoRect().size(), QSize(100, 50));
    EXPECT_TRUE(near(grab().pixel(160, 120), Qt::cyan));
}

TEST_F(VideoWidgetTest, BannerShowsOnHoverOnlyWhileAPictureRuns)
{
    WidgetPara para = widget.getWidgetPara();
    para.bannerVisible = true;
    para.bannerPara.text = QStringLiteral("front door");
    widget.setWidgetPara(para);
    widget.show();
    BannerWidget *banner = widget.getBannerWidget();

    // Not running yet: hovering shows nothing.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&widget, &enter);
    // bannerVisible alone is not enough, the widget must also be running with a picture.
    EXPECT_FALSE(banner->isVisible());

    showPicture(solidImage(160, 120, Qt::red));
    QCoreApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->infoLabel()->text(), QStringLiteral("front door"));
    // Default position and no border: the banner lies along the top edge over the full width of
    // 320 and is 25 high.
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 320, 25));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
    EXPECT_FALSE(banner->isVisible());
}
