#pragma once
// FramelessMainWindow: a QMainWindow that makes itself frameless, is dragged by a
// title bar of its own and resized at bands of `padding` pixels along its
// edges, whatever its size limits. On Linux a press is handed to the window
// manager (the window follows the pointer itself where the manager declines);
// without a compositor the translucent background shows black. GUI thread.
#include "paneworks_global.h"

#include "frameless_window_logic.h"

#include <QMainWindow>

class PANEWORKS_EXPORT FramelessMainWindow : public QMainWindow
{
    Q_OBJECT
  public:
    explicit FramelessMainWindow(QWidget *parent = nullptr);

    // The area a point (window coordinates) falls in, coded as
    // plat::FramelessHit.
    int hitTest(const QPoint &pos) const;

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void doWindowStateChange(QEvent *event);
    void doResizeEvent(QEvent *event);

  signals:
    void titleDblClick();
    void windowStateChange(bool max);

  public slots:
    void setPadding(int padding);
    void setMoveEnable(bool moveEnable);
    void setResizeEnable(bool resizeEnable);
    void setTitleBar(QWidget *titleBar);

  private:
    int padding = 8;
    bool moveEnable = true;
    bool resizeEnable = true;
    QWidget *titleBar = nullptr;
    FramelessWindowLogic logic;
};
