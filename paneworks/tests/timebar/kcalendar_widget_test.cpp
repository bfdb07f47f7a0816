// Calendar marks: the corner triangle on marked days of the marked month only.
#include "kcalendar_widget.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace
{

// Reaches the protected paintCell through a subclass, so single days can be painted into an image
// without showing a calendar.
class CellPainter : public KCalendarWidget
{
  public:
    QImage cell(const QDate &date) const
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so without the fill an unmarked corner could have
        // any colour.
        image.fill(Qt::white);
        QPainter painter(&image);
        paintCell(&painter, QRect(0, 0, 40, 30), date);
        return image;
    }
};

bool cornerMarked(const QImage &cell, const QColor &color)
{
    // Well inside the triangle whose legs run 10 px along the bottom-right corner.
    return QColor(cell.pixel(37, 26)) == color;
}

} // namespace

TEST(KCalendarWidget, MarksOnlyTheMarkedDaysOfThatMonth)
{
    CellPainter calendar;
    calendar.setDateSignColor(Qt::red);
    // Bit n marks day n + 1, so bits 0 and 28 mark the 1st and the 29th, which exists as 2024 is a
    // leap year. The rows for day 1 of other months and of February 2023 show that the mask
    // belongs to one month of one year.
    calendar.setDateSigns(2024, 2, 0x1 | (1 << 28));
    struct Row {
        QDate date;
        bool marked;
    } rows[] = {
        {QDate(2024, 2, 1), true},  {QDate(2024, 2, 2), false}, {QDate(2024, 2, 29), true},
        {QDate(2024, 1, 1), false}, {QDate(2024, 3, 1), false}, {QDate(2023, 2, 1), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(cornerMarked(calendar.cell(row.date), Qt::red), row.marked);
    }

    // The new month and mask take the place of the February ones.
    calendar.setDateSigns(2024, 1, 1 << 30);
    EXPECT_TRUE(cornerMarked(calendar.cell(QDate(2024, 1, 31)), Qt::red)) << "bit 30 marks day 31";
    EXPECT_FALSE(cornerMarked(calendar.cell(QDate(2024, 1, 30)), Qt::red));
}

TEST(KCalendarWidget, SelectedDateDrawnInItsColourOnTopOfTheMark)
{
    CellPainter calendar;
    calendar.setDateSignColor(Qt::red);
    calendar.setSelectedDateColor(QColor(0, 0, 255), Qt::yellow);
    calendar.setSelectedDate(QDate(2024, 2, 10));
    calendar.setDateSigns(2024, 2, 1 << 9);
    const QImage cell = calendar.cell(QDate(2024, 2, 10));
    EXPECT_TRUE(cornerMarked(cell, Qt::red));
    bool blueInk = false;
    // The whole cell is searched because the place of the digits depends on the font. The limits
    // allow for smoothed edges, yet white, pure red and yellow all fail them.
    for (int y = 0; y < cell.height() && !blueInk; ++y) {
        for (int x = 0; x < cell.width() && !blueInk; ++x) {
            const QColor c(cell.pixel(x, y));
            blueInk = c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    }
    EXPECT_TRUE(blueInk) << "the number of the selected date in its text colour";
}
