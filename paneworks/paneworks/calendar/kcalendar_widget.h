// Calendar that marks chosen days of one month with a small triangle in the
// cell's bottom-right corner and redraws the selected date's number in a
// colour of its own. GUI thread only.
#ifndef KCALENDAR_WIDGET_H
#define KCALENDAR_WIDGET_H

#include "paneworks_global.h"

#include <QCalendarWidget>
#include <QColor>

class PANEWORKS_EXPORT KCalendarWidget : public QCalendarWidget
{
    Q_OBJECT

  public:
    explicit KCalendarWidget(QWidget *parent = nullptr);

    // Bit d-1 of days marks day d of that month; replaces earlier marks, no repaint.
    void setDateSigns(int year, int month, int days);
    void setDateSignColor(const QColor &color);
    void setSelectedDateColor(const QColor &textColor, const QColor &bgColor);

  protected:
    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;

  private:
    int signYear;
    int signMonth;
    int signDays;
    QColor signColor;
    QColor selectedTextColor;
    QColor selectedBgColor;
};

#endif
