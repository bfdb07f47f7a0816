#pragma once
// QUITipBox2: the notification the program shows through QUIHelper's
// showTipBox2: a fixed 330 x 200 box that slides up into the bottom-right
// corner of the screen's available area and fades out over a given time,
// holding its fade while the pointer is over it. Opacity needs a compositing
// window manager on X11: without one the box stays opaque until it hides.
// Exported for tests; the program reaches it through QUIHelper.
// GUI thread only.
#include "paneworks_global.h"

#include <QDialog>
#include <QSize>

class QPropertyAnimation;
struct TipBoxForm;

class PANEWORKS_EXPORT QUITipBox2 : public QDialog
{
    Q_OBJECT
  public:
    explicit QUITipBox2(QWidget *parent = nullptr);
    ~QUITipBox2() override;

    static QUITipBox2 *Instance();

    // Where a box of `box` size rests in `area`: its bottom-right corner,
    // counted from the area's own top-left (a top panel moves it down).
    static QPoint restingPlaceIn(const QRect &area, const QSize &box);

  protected:
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  public slots:
    void setTip(const QString &title, const QString &tip, bool fullScreen = false, bool center = true, int timeout = 0);
    void initForm();

  private:
    QPoint restingPlace() const;

    TipBoxForm *ui;
    int closeMs = 5000;
    QSize boxSize;
    bool fullScreen = false;
    QPropertyAnimation *posAnimation = nullptr;
    QPropertyAnimation *opacityAnimation = nullptr;
};
