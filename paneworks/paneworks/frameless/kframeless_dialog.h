#pragma once
// KFramelessDialog: a QDialog without a system frame that the user drags by
// a title-bar widget of the application's own and resizes at edge bands of
// resizeableAreaWidth pixels. On Linux a press hands the move or resize to the
// window manager (the window follows the pointer itself where the manager
// declines); a maximised window keeps zero frame margins, since the window
// manager keeps it inside the screen. GUI thread only.
#include "paneworks_global.h"

#include <QDialog>
#include <QMargins>

class KFramelessCore;

class PANEWORKS_EXPORT KFramelessDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit KFramelessDialog(QWidget *parent = nullptr);
    ~KFramelessDialog() override;

    void setResizeable(bool resizeable = true);
    bool isResizeable() const;
    void setResizeableAreaWidth(int width = 5);

    // Stand-ins for the base functions of the same names: they report and
    // take the user's margins, whatever is added while maximised.
    QMargins contentsMargins() const;
    void getContentsMargins(int *left, int *top, int *right, int *bottom) const;
    QRect contentsRect() const;
    void setContentsMargins(const QMargins &margins);
    void setContentsMargins(int left, int top, int right, int bottom);

    // The area a global point (device-independent pixels) falls in, coded as
    // plat::FramelessHit: an edge band, the caption (2) or nothing (0).
    int hitTest(const QPoint &globalPos) const;

    void setTitleBar(QWidget *titleBar);
    void addIgnoreWidget(QWidget *widget);

  public slots:
    void showFullScreen();

  protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

  private slots:
    void onTitleBarDestroyed();

  private:
    KFramelessCore *core_;
};
