// The video banner: default look, row and column layouts, the talk and sound
// toggles, and the status changes reached by name.
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "banner_widget.h"
#include "widgets_support.h"

namespace
{

// The widget application is made in SetUp because Qt refuses to build a QWidget before one exists.
// The banners here are locals of the test bodies, which run after SetUp, so that order is enough.
class BannerTest : public ::testing::Test, private WithApplication
{
  protected:
    void SetUp() override { widgetApplication(); }
};

// Keeps icons and tips the same length as names, one of each per button, so the result is a
// consistent record. A test that wants a mismatch has to break one list afterwards. The name
// "btnSnap" gets the tool tip "btnSnap tip".
BannerPara withButtons(int position, const QStringList &names)
{
    BannerPara para;
    para.position = position;
    para.names = names;
    for (int i = 0; i < names.size(); ++i) {
        para.icons << QStringLiteral(":/primary/volume.svg");
        para.tips << names.at(i) + QStringLiteral(" tip");
    }
    return para;
}

} // namespace

TEST_F(BannerTest, DefaultBannerIsARowWithTheLabelOnly)
{
    BannerWidget banner;
    EXPECT_TRUE(banner.buttons().isEmpty());
    auto *row = qobject_cast<QHBoxLayout *>(banner.layout());
    ASSERT_NE(row, nullptr);
    // One item means there is neither a button nor a stretch beside the label.
    EXPECT_EQ(row->count(), 1);
    EXPECT_EQ(row->itemAt(0)->widget(), banner.infoLabel());
    EXPECT_EQ(row->contentsMargins(), QMargins(5, 0, 3, 0));
    EXPECT_EQ(row->spacing(), 2);
    EXPECT_TRUE(banner.styleSheet().startsWith(QStringLiteral("#bannerWidget{background:rgba(51,51,51,100);")))
        << banner.styleSheet().toStdString();
    EXPECT_TRUE(banner.styleSheet().contains(QStringLiteral("QPushButton,QLabel{color:#ffffff;}")));
    EXPECT_EQ(banner.property("form").toString(), QStringLiteral("banner"));
}

TEST_F(BannerTest, ColumnHasNoLabelAndButtonsAfterTheStretch)
{
    BannerWidget banner;
    // Position 2 asks for a column, position 0 for a row. The buttons and the layout are read
    // after initButton, once the record has been handed over.
    banner.setBannerPara(withButtons(2, {QStringLiteral("btnSound"), QStringLiteral("btnSnap")}));
    banner.initButton();
    auto *column = qobject_cast<QVBoxLayout *>(banner.layout());
    ASSERT_NE(column, nullptr);
    // One stretch plus two buttons: index 0 is the stretch, so the buttons sit at 1 and 2.
    ASSERT_EQ(column->count(), 3);
    EXPECT_NE(column->itemAt(0)->spacerItem(), nullptr);
    // Without a parent the label is outside Qt's parent-child cleanup while the banner is a
    // column. It must stay alive all the same, because a later row takes it back.
    EXPECT_EQ(banner.infoLabel()->parent(), nullptr);
    ASSERT_EQ(banner.buttons().size(), 2);
    for (QPushButton *button : banner.buttons()) {
        EXPECT_EQ(button->minimumHeight(), 20);
        EXPECT_EQ(button->maximumHeight(), 20);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // Tips are matched to names by index.
    EXPECT_EQ(banner.buttons().at(1)->toolTip(), QStringLiteral("btnSnap tip"));

    // Back to a row: the label returns first, the buttons are 20 wide.
    banner.setBannerPara(withButtons(0, {QStringLiteral("btnTalk")}));
    // A widget holds one layout at a time, so going from column to row replaces the layout object.
    // The column pointer is stale from here on and the layout has to be fetched again.
    banner.initButton();
    auto *row = qobject_cast<QHBoxLayout *>(banner.layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->itemAt(0)->widget(), banner.infoLabel());
    ASSERT_EQ(banner.buttons().size(), 1);
    EXPECT_EQ(banner.buttons().at(0)->maximumWidth(), 20);
}

TEST_F(BannerTest, UnequalIconsAndNamesLeaveTheBannerAlone)
{
    BannerWidget banner;
    banner.setBannerPara(withButtons(0, {QStringLiteral("btnSound")}));
    // A valid button is set up first so that an untouched banner can be told from a cleared one:
    // one button means untouched, none cleared, two rebuilt.
    banner.initButton();
    BannerPara broken = withButtons(0, {QStringLiteral("a"), QStringLiteral("b")});
    broken.icons.removeLast();
    banner.setBannerPara(broken);
    banner.initButton();
    ASSERT_EQ(banner.buttons().size(), 1);
    EXPECT_EQ(banner.buttons().at(0)->objectName(), QStringLiteral("btnSound"));
}

TEST_F(BannerTest, ClicksToggleTalkAndSound)
{
    struct Case {
        const char *name;
        const char *first;
        const char *second;
    };
    // Each row holds the name before any click, then the name expected after the first and after
    // the second click. btnSnap has no counterpart and keeps its name.
    const Case cases[] = {
        {"btnSound", "btnMuted", "btnSound"},
        {"btnTalk", "btnTalkMuted", "btnTalk"},
        {"btnSnap", "btnSnap", "btnSnap"},
    };
    for (const Case &c : cases) {
        BannerWidget banner;
        banner.setBannerPara(withButtons(0, {QString::fromLatin1(c.name)}));
        banner.initButton();
        // btnClicked is overloaded, so qOverload picks the signal that carries the button's name.
        QSignalSpy spy(&banner, qOverload<const QString &>(&BannerWidget::btnClicked));
        QPushButton *button = banner.buttons().at(0);
        button->click();
        button->click();
        ASSERT_EQ(spy.count(), 2) << c.name;
        // The signal carries the name after the toggle: the first click on btnSound reports
        // btnMuted.
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromLatin1(c.first)) << c.name;
        EXPECT_EQ(spy.at(1).at(0).toString(), QString::fromLatin1(c.second)) << c.name;
        // The same button object is renamed in place, so the pointer taken before the clicks is
        // still good here.
        EXPECT_EQ(button->objectName(), QString::fromLatin1(c.second)) << c.name;
    }
}

TEST_F(BannerTest, StatusChangesTouchOnlyTheFirstMatch)
{
    BannerWidget banner;
    banner.setBannerPara(withButtons(0, {QStringLiteral("leftSound"), QStringLiteral("rightSound")}));
    banner.initButton();
    // Slots called by name are looked up at run time. Renaming one or changing its arguments still
    // compiles, but invokeMethod then returns false and the assertion stops the test.
    ASSERT_TRUE(QMetaObject::invokeMethod(&banner, "receiveMuted", Q_ARG(bool, true)));
    // The part of the name before "Sound" survives the change, so matching does not need the whole
    // name to be "btnSound".
    EXPECT_EQ(banner.buttons().at(0)->objectName(), QStringLiteral("leftMuted"));
    EXPECT_EQ(banner.buttons().at(1)->objectName(), QStringLiteral("rightSound"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&banner, "receivePlayFinsh"));
    EXPECT_EQ(banner.buttons().at(0)->objectName(), QStringLiteral("leftSound"));

    banner.showInfo(QStringLiteral("cam 1"));
    EXPECT_EQ(banner.infoLabel()->text(), QStringLiteral("cam 1"));
}

TEST_F(BannerTest, VideoWidgetPlacesAndRelaysTheBanner)
{
    TestVideoWidget widget;
    widget.resize(640, 360);
    QSignalSpy clicks(&widget, &AbstractVideoWidget::sig_btnClicked);
    WidgetPara para = widget.getWidgetPara();
    para.bannerPara = withButtons(0, {QStringLiteral("btnSound")});
    // The button record asks for position 0, a row, while the widget's own record says 3, the
    // right edge. The two differ on purpose to show which one decides.
    para.bannerPosition = 3;
    para.bannerSize = 30;
    para.borderWidth = 4;
    widget.setWidgetPara(para);
    widget.layoutNow();
    BannerWidget *banner = widget.getBannerWidget();
    EXPECT_EQ(banner->objectName(), QStringLiteral("bannerWidget"));
    // Half the border of 4 is kept free on each side: x is 640 - 30 - 2 = 608, y is 2, and the
    // height is 360 - 4 = 356.
    EXPECT_EQ(banner->geometry(), QRect(608, 2, 30, 356));
    // The banner's position follows the widget's record: a column.
    EXPECT_NE(qobject_cast<QVBoxLayout *>(banner->layout()), nullptr);
    banner->buttons().at(0)->click();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("btnMuted"));

    // Style properties of the banner go through the widget.
    widget.setProperty("bannerBgAlpha", 200);
    // The alpha set by property name must show both in the widget's getter and in the banner's
    // style sheet, where 200 takes the place of the default 100.
    EXPECT_EQ(widget.getBannerBgAlpha(), 200);
    EXPECT_TRUE(banner->styleSheet().contains(QStringLiteral("rgba(51,51,51,200)")));
}
