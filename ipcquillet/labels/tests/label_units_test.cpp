// Label units (sizes truncated, typed positions rounded) and the position
// dialog's millimetre fields, ranges and tool tips.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "label_edit_dialog.h"
#include "label_units.h"

// A size is mm * dpi / 25.4 with the fraction dropped. 8 mm at 1200 dpi is 377.95 and must give
// 377, where rounding would give 378.
TEST(LabelUnits, SizesInMillimetresArePixelsAt300DpiTruncated)
{
    const struct {
        double mm;
        int dpi;
        int pixels;
    } cases[] = {
        {30, 300, 354}, {15, 300, 177}, {8, 300, 94}, {2.0, 300, 23},
        {70, 300, 826}, {55, 300, 649}, {1, 300, 11}, {8, 1200, 377},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labelSizeToPixels(c.mm, c.dpi), c.pixels) << c.mm << " mm at " << c.dpi;
}

TEST(LabelUnits, TypedPositionsRoundAndPixelsShowAsMillimetres)
{
    EXPECT_EQ(labelPositionToPixels(QPointF(10.0, 10.0)), QPoint(118, 118));
    // 0.1 mm = 1.18 px rounds down, 0.15 mm = 1.77 px rounds up.
    EXPECT_EQ(labelPositionToPixels(QPointF(0.1, 0.15)), QPoint(1, 2));
    // 118 px * 25.4 / 300 is 9.9907 mm, so a typed 10.0 mm does not come back exactly.
    const QPointF mm = labelPositionToMm(QPoint(118, 0));
    EXPECT_NEAR(mm.x(), 9.99, 0.01);
    EXPECT_DOUBLE_EQ(mm.y(), 0.0);
}

// Pixels go in, millimetres are shown, and pixels come out again on OK. Each maximum is 1 mm less
// than the label's side, so a 30 x 15 mm label allows 29.0 and 14.0.
TEST(LabelEditDialog, ShowsMillimetresAndHandsBackRoundedPixels)
{
    LabelEditDialog dialog;
    dialog.setText("SN: 0123456789");
    dialog.setPosition(QPoint(118, 59));
    dialog.setRange(30, 15);
    EXPECT_FALSE(dialog.lineEdit_text->isEnabled());
    EXPECT_EQ(dialog.lineEdit_text->text(), "SN: 0123456789");
    // 118 px is 9.99 mm, which the one-decimal field shows as 10.0.
    EXPECT_EQ(dialog.doubleSpinBox_posX->text(), "10.0");
    EXPECT_EQ(dialog.doubleSpinBox_posY->text(), "5.0");
    EXPECT_EQ(dialog.doubleSpinBox_posX->toolTip(), "0.0-29.0");
    EXPECT_EQ(dialog.doubleSpinBox_posY->toolTip(), "0.0-14.0");
    EXPECT_DOUBLE_EQ(dialog.doubleSpinBox_posX->maximum(), 29.0);

    dialog.doubleSpinBox_posX->setValue(10.0);
    dialog.doubleSpinBox_posY->setValue(99.0); // beyond the label: kept at 14 mm
    dialog.pushButton_ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The clamped 14 mm is 165.35 px, rounded to 165.
    EXPECT_EQ(dialog.position(), QPoint(118, 165));
}

TEST(LabelEditDialog, CancelRejects)
{
    LabelEditDialog dialog;
    dialog.pushButton_cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
