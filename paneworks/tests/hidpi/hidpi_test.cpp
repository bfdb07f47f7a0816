// SVG icons on a screen scaled by 2 (QT_SCALE_FACTOR, set before the
// application starts): drawn at the screen's pixel ratio, so they stay sharp.
#include "gui_test_environment.h"
#include "quihelper.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace
{

// Before main(), so before the test environment makes the application.
const bool scaled = qputenv("QT_SCALE_FACTOR", "2");

const QString kIcon = QStringLiteral(":/paneworks/primary/mw_close.svg");

// The icon drawn straight onto `pixels` device pixels.
QImage drawnAt(const QSize &pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(kIcon).render(&painter);
    return image;
}

TEST(HiDpiIcons, DrawnAtTheScreensPixelRatio)
{
    ASSERT_TRUE(scaled);
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "the screen is scaled";

    const QPixmap pix = QUIHelper::svg2pix(kIcon, QSize(20, 16));
    EXPECT_EQ(pix.devicePixelRatio(), 2.0);
    EXPECT_EQ(pix.size(), QSize(40, 32)) << "one drawn pixel per device pixel";
    EXPECT_EQ(pix.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawnAt(QSize(40, 32)))
        << "as sharp as the drawing at that size";

    QLabel label;
    label.resize(24, 24);
    QUIHelper::setSvgIcon(&label, kIcon);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).devicePixelRatio(), 2.0);
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
    QUIHelper::setSvgIcon(&label, kIcon, QSize(12, 10));
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(24, 20));

    QPushButton button;
    QUIHelper::setSvgIcon(&button, kIcon, 40, 30, 0);
    EXPECT_EQ(button.iconSize(), QSize(30, 30)) << "the icon size stays in logical pixels";
    EXPECT_EQ(button.icon().availableSizes().value(0), QSize(60, 60));
}

} // namespace
