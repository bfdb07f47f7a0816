// The toolkit's icon font resource, IconFont drawing and CommonNav set-up.
#include "common_nav.h"
#include "icon_font.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QHBoxLayout>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

// Must match the family name stored in the font file, which the first test checks; the IconFont
// tests look the font up by it.
const QString kFamily = QStringLiteral("controlIconFont");
const QString kResource = QStringLiteral(":/font/controlIconFont.ttf");

// Counts pixels with an alpha above 128 as ink, so faint anti-aliased edges are left out and small
// drawing differences matter less.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

TEST(IconFontResource, HoldsTheTwoGlyphsUnderItsFamily)
{
    // QRawFont reads the file directly, without the font database, so another installed font
    // cannot stand in for a missing glyph.
    QRawFont raw(kResource, 64);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), kFamily);
    EXPECT_TRUE(raw.supportsCharacter(QChar(0xE614)));
    EXPECT_TRUE(raw.supportsCharacter(QChar(0xE65E)));
    // Plain letters are absent: ordinary text set in this font has to come from a fallback font.
    EXPECT_FALSE(raw.supportsCharacter(QChar('A')));
}

TEST(IconFont, DrawsGlyphsOfTheLoadedFont)
{
    IconFont font(kResource, kFamily);
    EXPECT_EQ(font.getFont().family(), kFamily);

    // The down triangle: ink in the upper half is wider than in the lower half.
    const QImage glyph = font.getPixmap(Qt::black, 0xE614, 64, 80, 80, Qt::AlignCenter).toImage();
    // An assertion, since the loops below read pixels up to 79 in both directions.
    ASSERT_EQ(glyph.size(), QSize(80, 80));
    const int ink = opaquePixels(glyph);
    // A low bound, 300 of 6400 pixels: enough to show that something was drawn without tying the
    // test to exact rendering.
    EXPECT_GT(ink, 300);
    EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0) << "transparent background";
    int upper = 0;
    int lower = 0;
    // Uses the same threshold as opaquePixels but splits the count at row 40. A triangle pointing
    // down has its wide side on top, so the upper half must hold more ink; a glyph drawn upside
    // down would fail.
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (qAlpha(glyph.pixel(x, y)) > 128) {
                (y < 40 ? upper : lower) += 1;
            }
        }
    }
    EXPECT_GT(upper, lower);

    const QImage circle = font.getPixmap(Qt::black, 0xE65E, 64, 80, 80, Qt::AlignCenter).toImage();
    EXPECT_GT(opaquePixels(circle), 300);
}

TEST(IconFont, PixelSizeStaysWithTheLastOperation)
{
    IconFont font(kResource, kFamily);
    QPushButton button;
    font.setIcon(&button, 0xE614, 20);
    EXPECT_EQ(button.font().pixelSize(), 20);
    // The icon is the button's text, a single character shown in the icon font, not a picture.
    EXPECT_EQ(button.text(), QString(QChar(0xE614)));
    font.getPixmap(Qt::red, 0xE614, 30, 40, 40, Qt::AlignCenter);
    // Drawing a pixmap changes the size of the font that IconFont holds, from 20 to 30. Whoever
    // reads getFont() gets the size of the latest call.
    EXPECT_EQ(font.getFont().pixelSize(), 30);

    QLabel label;
    font.setIcon(&label, 0xE65E, 16);
    EXPECT_EQ(label.font().family(), kFamily);
    EXPECT_EQ(label.text(), QString(QChar(0xE65E)));

    // Unlike setIcon, this gives the button a drawn picture as its icon.
    font.setPixmap(&button, Qt::blue, 0xE614, 12, 24, 24, Qt::AlignCenter);
    EXPECT_FALSE(button.icon().isNull());
}

TEST(IconFont, MissingFileAndFamilyKeepADefaultFont)
{
    IconFont font(QStringLiteral("/nonexistent/none.ttf"), QStringLiteral("NoSuchIconFamily"));
    EXPECT_NE(font.getFont().family(), QStringLiteral("NoSuchIconFamily"));
    // When neither the file nor the family can be found, the font remains the application's
    // default, so callers still get a usable one.
    EXPECT_EQ(font.getFont().family(), QFont().family());
}

TEST(IconFontHelper, ForwardsToItsFont)
{
    // The helper owns no font itself: the override of iconFont() supplies it, and the calls below
    // reach the font through that.
    struct Owner : IconFontHelper {
        IconFont font{kResource, kFamily};
        IconFont *iconFont() override { return &font; }
    } owner;
    QLabel label;
    owner.setIcon(&label, 0xE614, 18);
    EXPECT_EQ(label.font().pixelSize(), 18);
    EXPECT_EQ(owner.getPixmap(Qt::black, 0xE614, 10, 16, 12).size(), QSize(16, 12));
}

TEST(CommonNav, ButtonsAndLayoutsByBarPosition)
{
    struct Row {
        // Each bar follows its own flag: mainLeft matters when sub is false, subLeft when it is
        // true. A bar on the left puts text beside a 20 pixel icon, otherwise text goes under a 35
        // pixel one. Main buttons get a minimum width, sub buttons a minimum height, and the other
        // measure stays 0.
        bool mainLeft, subLeft, sub;
        Qt::ToolButtonStyle style;
        int minWidth, minHeight;
        int iconSide;
    } rows[] = {
        {false, false, false, Qt::ToolButtonTextUnderIcon, 80, 0, 35},
        {true, false, false, Qt::ToolButtonTextBesideIcon, 115, 0, 20},
        {false, false, true, Qt::ToolButtonTextUnderIcon, 0, 80, 35},
        {false, true, true, Qt::ToolButtonTextBesideIcon, 0, 30, 20},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.mainLeft << row.subLeft << row.sub);
        // These are static members shared by the whole process, so they must be set before the
        // calls that read them.
        CommonNav::NavMainLeft = row.mainLeft;
        CommonNav::NavSubLeft = row.subLeft;
        QToolButton button;
        CommonNav::initNavBtn(&button, QStringLiteral("btnMain"), QStringLiteral("Main"), row.sub);
        EXPECT_EQ(button.objectName(), QStringLiteral("btnMain"));
        EXPECT_EQ(button.text(), QStringLiteral("Main"));
        EXPECT_TRUE(button.isCheckable());
        EXPECT_EQ(button.toolButtonStyle(), row.style);
        EXPECT_EQ(button.minimumWidth(), row.minWidth);
        EXPECT_EQ(button.minimumHeight(), row.minHeight);
        CommonNav::initNavBtnIcon(&button, QStringLiteral(":/none.svg"), row.sub, 0);
        EXPECT_EQ(button.iconSize(), QSize(row.iconSide, row.iconSide));
        // The last argument is added to the side chosen by position: 35 becomes 40 and 20 becomes
        // 25.
        CommonNav::initNavBtnIcon(&button, QStringLiteral(":/none.svg"), row.sub, 5);
        EXPECT_EQ(button.iconSize(), QSize(row.iconSide + 5, row.iconSide + 5));
    }

    QWidget bar;
    bar.resize(200, 40);
    QWidget holder;
    // The layout belongs to holder, which deletes it; it needs no delete of its own.
    auto *layout = new QHBoxLayout(&holder);
    CommonNav::NavMainLeft = false;
    CommonNav::initNavLayout(&bar, layout, false);
    EXPECT_EQ(layout->contentsMargins(), QMargins(3, 3, 3, 3));
    // The same layout is set up a second time, so the new margins must replace the old ones.
    CommonNav::NavMainLeft = true;
    CommonNav::initNavLayout(&bar, layout, false);
    EXPECT_EQ(layout->contentsMargins(), QMargins(9, 46, 9, 9));
    CommonNav::NavMainLeft = false;

    QPushButton plain;
    const QFont before = plain.font();
    CommonNav::setIconBtn(&plain, QIcon(), 24, 18, 0);
    EXPECT_EQ(plain.iconSize(), QSize(24, 18));
    EXPECT_EQ(plain.font(), before) << "font size 0 leaves the font";
    CommonNav::setIconBtn(&plain, QIcon(), 24, 18, 13);
    EXPECT_EQ(plain.font().pixelSize(), 13);
}
