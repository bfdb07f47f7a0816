#pragma once
// FramelessWidget: moves and resizes one frameless top-level widget through
// an event filter: dragging by its title bar moves it, eight bands along its
// edges and corners resize it, with matching cursors. It does not change
// window flags. On Linux a press is first offered to the window manager; the
// filter follows the pointer itself where the manager declines. GUI thread.
#include "paneworks_global.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

class PANEWORKS_EXPORT FramelessWidget : public QObject
{
    Q_OBJECT
  public:
    explicit FramelessWidget(QObject *parent = nullptr);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  public slots:
    void setWidget(QWidget *widget);
    void setTitleBar(QWidget *titleBar);
    void setPadding(int padding);
    void setMoveEnable(bool moveEnable);
    void setResizeEnable(bool resizeEnable);
    void setMousePressed(bool mousePressed);

  private:
    void updateBands();
    void onPress(const QPoint &pos, Qt::MouseButton button);
    void onHoverMove(const QPoint &point);
    void onRelease();

    int padding = 8;
    bool moveEnable = true;
    bool resizeEnable = true;
    bool titleBarPressed = false;
    QWidget *widget = nullptr;
    QWidget *titleBar = nullptr;
    bool mousePressed = false;
    QPoint mousePoint;
    QRect mouseRect;
    bool pressedArea[8] = {};
    QRect pressedRect[8];
    Qt::WindowFlags flags;
};
