/*
 * Paints a calendar whose cells can carry a corner mark and whose selected date has its own text
 * colour. The setters only store values; paintCell reads them when Qt next paints a cell, layering
 * its own drawing over the base class's cell.
 */
#include "kcalendar_widget.h"

#include <QPainter>
#include <QPainterPath>

KCalendarWidget::KCalendarWidget(QWidget *parent) : QCalendarWidget(parent), signYear(0), signMonth(0), signDays(0) {}

void KCalendarWidget::setDateSigns(int year, int month, int days)
{
    signYear = year;
    signMonth = month;
    signDays = days;
}

void KCalendarWidget::setDateSignColor(const QColor &color)
{
    signColor = color;
}

void KCalendarWidget::setSelectedDateColor(const QColor &textColor, const QColor &bgColor)
{
    selectedTextColor = textColor;
    selectedBgColor = bgColor;
}

void KCalendarWidget::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    QCalendarWidget::paintCell(painter, rect, date);

    const int day = date.day();
    // An invalid date has year, month and day 0 and would match the initial signYear and
    // signMonth, so the day range check also keeps the shift from going negative. With signDays =
    // 5 (binary 101), days 1 and 3 are marked.
    const bool marked = date.year() == signYear && date.month() == signMonth && day >= 1 && day <= 31 &&
                        (static_cast<unsigned>(signDays) >> (day - 1)) & 1U;
    if (marked) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath corner;
        corner.moveTo(rect.right(), rect.bottom() - 10);
        corner.lineTo(rect.right(), rect.bottom());
        corner.lineTo(rect.right() - 10, rect.bottom());
        corner.closeSubpath();
        painter->setPen(signColor);
        painter->setBrush(QBrush(signColor, Qt::SolidPattern));
        painter->drawPath(corner);
        painter->restore();

        painter->save();
        // The number is drawn again after the triangle so that the mark cannot cover it.
        painter->drawText(rect, Qt::AlignCenter, QString::number(day));
        painter->restore();
    }

    if (date == selectedDate()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBackground(QBrush(selectedBgColor, Qt::SolidPattern));
        painter->setPen(selectedTextColor);
        painter->drawText(rect, Qt::AlignCenter, QString::number(day));
        painter->restore();
    }
}
