#ifndef IPCQUILLET_FRM_PREVIEW_H
#define IPCQUILLET_FRM_PREVIEW_H
// The frameless window that shows the live video of one camera: one live
// video widget per channel, channel 0 filling the video area and every further
// channel a draggable inset a third of the area's width and height. A right
// click in the video area offers the floating PTZ panel. Space asks for the
// next camera, Escape leaves full screen or closes the window, a double click
// toggles full screen (main picture) or swaps the inset with the main picture
// (two channels).
//
// One window lives for the whole run; the preview controller stops and starts
// it for each camera and polls the four queries to notice lost video and a
// camera that refuses another viewer. GUI thread only.

#include <QSharedPointer>
#include <QVector>
#include <QWidget>

#include "knet_device.h"

class FramelessWidget;
class FrmIpcPtz;
class FrmPreviewForm;
class LiveVideoWidget;
class MoveWidgetHelper;

class FrmPreview : public QWidget
{
    Q_OBJECT

  public:
    explicit FrmPreview(QWidget *parent = nullptr);
    ~FrmPreview() override;

    // All read channel 0, whichever picture is large.
    bool isOpenStreamTimeout() const;
    bool isReadStreamTimeout() const;
    bool isStreamExceedMax() const;
    bool isRunning() const;

    // For the controller and tests.
    FrmPreviewForm *form() const { return ui; }
    FrmIpcPtz *ptzPanel() const { return ptzWidget; }
    const QVector<QSharedPointer<LiveVideoWidget>> &videoWidgetList() const { return videoWidgets; }
    int mainVideoIndex() const { return mainIndex; }
    int insetVideoIndex() const { return insetIndex; }
    int insetMoverCount() const { return insetMovers.size(); }
    // What the context menu's "PTZ Control" action does.
    void togglePtzPanel();

  signals:
    void sig_spaceKeyPressed();
    void sig_previewClosed();

  public slots:
    void initForm();
    void start(const QSharedPointer<KNetDevice> &device, KTransportProtocol protocol);
    void stop();
    void setTitle(const QString &title);
    void showFullScreen();
    void showNormal();
    void on_btnMenuMin_clicked();
    void on_btnMenuMax_clicked();
    void on_btnMenuClose_clicked();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void showPtzMenu(const QPoint &position);
    void layoutPictures();
    QSize insetSize() const;
    void abortStart();
    void releaseVideoWidgets();
    bool handleDoubleClick(QObject *watched);
    void swapPictures();
    void enterFullScreen();
    QSharedPointer<MoveWidgetHelper> makeInsetMover(QWidget *inset, QWidget *container);

    FrmPreviewForm *ui = nullptr;
    FramelessWidget *framelessHelper = nullptr;
    QVector<QSharedPointer<LiveVideoWidget>> videoWidgets;
    QVector<QSharedPointer<MoveWidgetHelper>> insetMovers;
    FrmIpcPtz *ptzWidget = nullptr;
    MoveWidgetHelper *ptzMover = nullptr;
    int mainIndex = -1;
    int insetIndex = -1;
    bool started = false;
};

#endif
