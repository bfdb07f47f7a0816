// QR code pictures: 8 x 8 pixels per module, light and dark colours, the
// smallest version that holds the text at correction level H, and clean
// failures for texts that cannot be encoded.
#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>

#include "qr_code_image.h"

namespace
{

// Finder pattern of the top-left corner, 7 x 7 modules: dark ring, light
// ring, dark 3 x 3 centre.
bool finderModuleDark(int r, int c)
{
    // The edge has to be tested first: module (0, 1) also has c == 1 and would otherwise be taken
    // for the light ring.
    if (r == 0 || r == 6 || c == 0 || c == 6)
        return true;
    // Only modules inside the edge get here, so row or column 1 or 5 means the light ring.
    if (r == 1 || r == 5 || c == 1 || c == 5)
        return false;
    // What is left has r and c both in 2..4, the 3 x 3 centre.
    return true;
}

// The sizes follow from the QR standard: version v has 17 + 4v modules a side, so version 1 has
// 21, version 2 has 25 and version 40 has 177. The texts sit on both sides of the first step and
// at the very top of the range.
TEST(QrCodeImageTest, PictureSizeFollowsTheVersion)
{
    const struct {
        const char *name;
        QString text;
        int modules;
    } cases[] = {
        {"abc", QStringLiteral("abc"), 21},
        // Version 1 at level H holds 7 bytes, the eighth needs version 2.
        {"7 bytes", QStringLiteral("abcdefg"), 21},
        {"8 bytes", QStringLiteral("abcdefgh"), 25},
        {"largest", QString(1273, QLatin1Char('x')), 177},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        ASSERT_TRUE(createQRCodeImage(c.text, QColor(177, 177, 177), Qt::black, image));
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        // 21 modules make 168 pixels a side, 177 make 1416.
        EXPECT_EQ(image.size(), QSize(8 * c.modules, 8 * c.modules));
    }
}

// The top-left pixel of a block stands for the whole module: the other pixels of the block must
// equal it, and the finder checks then use it alone.
TEST(QrCodeImageTest, ModulesAreBlocksInTheGivenColours)
{
    // Neither colour is black or white, so a picture that kept the raster's own colours would fail
    // the check of the first pixel.
    const QColor light(177, 177, 177);
    const QColor dark(200, 0, 0);
    QImage image;
    ASSERT_TRUE(createQRCodeImage(QStringLiteral("abc"), light, dark, image));
    ASSERT_EQ(image.width(), 168);
    for (int r = 0; r < 21; ++r) {
        for (int c = 0; c < 21; ++c) {
            const QColor first = image.pixelColor(8 * c, 8 * r);
            ASSERT_TRUE(first == light || first == dark) << r << "," << c;
            for (int y = 8 * r; y < 8 * r + 8; ++y)
                for (int x = 8 * c; x < 8 * c + 8; ++x)
                    ASSERT_EQ(image.pixelColor(x, y), first) << x << "," << y;
            // The finder pattern at three corners.
            if (r < 7 && c < 7) {
                EXPECT_EQ(first == dark, finderModuleDark(r, c)) << r << "," << c;
            }
            // The right-hand finder starts at column 21 - 7 = 14; taking 14 off brings c back to
            // 0..6. The lower one does the same with rows.
            if (r < 7 && c >= 14) {
                EXPECT_EQ(first == dark, finderModuleDark(r, c - 14)) << r << "," << c;
            }
            if (r >= 14 && c < 7) {
                EXPECT_EQ(first == dark, finderModuleDark(r - 14, c)) << r << "," << c;
            }
        }
    }
}

TEST(QrCodeImageTest, RasterRowsAreTwentyFourBytesPerModule)
{
    std::vector<unsigned char> raster;
    int width = 0;
    int height = 0;
    ASSERT_EQ(encodeQRCodeBitmap("abc", raster, width, height), 0);
    EXPECT_EQ(width, 168);
    EXPECT_EQ(height, 168);
    // A row is 24 * 21 = 504 bytes, and 168 rows make 84672, with no padding between them.
    ASSERT_EQ(raster.size(), std::size_t(24 * 21 * 168));
    for (unsigned char byte : raster)
        ASSERT_TRUE(byte == 0 || byte == 255);
    // Top-left module is dark, the module beside the finder (7, 0) light.
    EXPECT_EQ(raster[0], 0);
    // Still in the first pixel row: 7 modules * 8 pixels * 3 bytes = 168 is the first byte of
    // module column 7, and 170 the last byte of that same pixel.
    EXPECT_EQ(raster[7 * 24], 255);
    EXPECT_EQ(raster[7 * 24 + 2], 255);
}

TEST(QrCodeImageTest, TextsThatCannotBeEncodedFailCleanly)
{
    const QImage before(4, 4, QImage::Format_RGB888);
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"one byte too long for version 40-H", QString(1274, QLatin1Char('x'))},
        {"far too long", QString(100000, QLatin1Char('y'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = before;
        EXPECT_FALSE(createQRCodeImage(c.text, Qt::white, Qt::black, image));
        EXPECT_EQ(image, before);
    }
    // Values that no successful call could leave behind, so a write to any of the three outputs
    // shows.
    std::vector<unsigned char> raster(3, 7);
    int width = -5;
    int height = -6;
    EXPECT_EQ(encodeQRCodeBitmap(nullptr, raster, width, height), -1);
    // The temporary array lives until the call has returned, so the pointer stays valid for it.
    EXPECT_EQ(encodeQRCodeBitmap(QByteArray(1274, 'x').constData(), raster, width, height), -1);
    EXPECT_EQ(raster, std::vector<unsigned char>(3, 7));
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, -6);
}

TEST(QrCodeImageTest, SameTextSamePicture)
{
    QImage a;
    QImage b;
    QImage c;
    ASSERT_TRUE(createQRCodeImage(QStringLiteral("SN-0001"), QColor(177, 177, 177), Qt::black, a));
    ASSERT_TRUE(createQRCodeImage(QStringLiteral("SN-0001"), QColor(177, 177, 177), Qt::black, b));
    ASSERT_TRUE(createQRCodeImage(QStringLiteral("sn-0001"), QColor(177, 177, 177), Qt::black, c));
    EXPECT_EQ(a, b);
    // Case-sensitive: other bytes, another code.
    EXPECT_NE(a, c);
}

} // namespace
