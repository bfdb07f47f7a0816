#pragma once
// The frameless mechanism shared by KFramelessDialog and KFramelessWidget:
// title bar, ignore widgets, edge bands, user and frame margins, and on Linux
// the press handling that stands in for the native hit-test messages (the
// window manager moves or resizes the window from a press; where it cannot,
// the window follows the pointer itself). GUI thread only. Not exported.
#include "pointer_follow.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVector>

class QWidget;

class KFramelessCore : public QObject
{
    Q_OBJECT
  public:
    explicit KFramelessCore(QWidget *host);

    void setResizeable(bool resizeable);
    bool isResizeable() const { return resizeable_; }
    void setResizeableAreaWidth(int width);
    int resizeableAreaWidth() const { return resizeableAreaWidth_; }
    void setTitleBar(QWidget *titleBar);
    QWidget *titleBar() const { return titleBar_; }
    void addIgnoreWidget(QWidget *widget);
    void titleBarDestroyed(QObject *sender);

    QMargins contentsMargins() const;
    void getContentsMargins(int *left, int *top, int *right, int *bottom) const;
    QRect contentsRect() const;
    void setContentsMargins(const QMargins &margins);
    void prepareFullScreen();

    // Area code (plat::FramelessHit) of a global point in device-independent
    // pixels: an edge band, the caption, or nothing.
    int hitTest(const QPoint &globalPos) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void updateCursor(const QPoint &globalPos);

    QWidget *host_;
    QWidget *titleBar_ = nullptr;
    QVector<QWidget *> ignoreWidgets_;
    int resizeableAreaWidth_ = 5;
    QMargins userMargins_;
    QMargins frameMargins_;
    bool marginsAdjusted_ = false;
    bool resizeable_ = true;

    // A move or resize the window follows itself after the window manager
    // declined to take it over.
    paneworks::PointerFollow follow_;
};
