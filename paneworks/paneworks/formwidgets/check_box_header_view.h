// Table header carrying a real "select all" check box over one section; the
// box hides while its section is scrolled out. GUI thread only.
#ifndef CHECK_BOX_HEADER_VIEW_H
#define CHECK_BOX_HEADER_VIEW_H

#include "paneworks_global.h"

#include <QHeaderView>

class QCheckBox;

class PANEWORKS_EXPORT CheckBoxHeaderView : public QHeaderView
{
    Q_OBJECT

  public:
    explicit CheckBoxHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Puts the box on a logical section at (x, y) relative to that section's
    // current position; the position is computed once, here.
    void moveCheckBox(int column, int x, int y);

  public slots:
    // Mirrors the rows' state into the box without sending sig_checkBoxChanged.
    void updateCheckBoxState(int state);

  signals:
    void sig_checkBoxChanged(int state);

  protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

  private:
    QCheckBox *checkBox;
    int column;
};

#endif
