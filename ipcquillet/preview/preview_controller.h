#ifndef IPCQUILLET_PREVIEW_CONTROLLER_H
#define IPCQUILLET_PREVIEW_CONTROLLER_H
// Drives the one live preview window for the device table: shows each camera
// the table asks for (stop, then start when it is connected; full screen or
// normal; activation; the title "address-model-version"), passes Space and
// the window's closing back to the table, and checks the running preview
// every 100 ms: lost video or a camera that refuses another viewer is shown
// in its Status cell for ten refreshes and the sequence moves on to the next
// queued camera (or starts the same camera again when it is the last one).
// A double click on the camera being shown only raises the window.
//
// GUI thread only; the table and the window live as long as the main window.

#include <QObject>
#include <QString>

class DeviceTableView;
class FrmPreview;
class QTimer;

class PreviewController : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kCheckIntervalMs = 100;
    static constexpr int kStatusOverrideRefreshes = 10;

    // The window is made here, without parent, at 864 x 514; the controller
    // is a child of the table.
    explicit PreviewController(DeviceTableView *table);
    ~PreviewController() override;

    FrmPreview *window() const { return previewWindow; }
    bool isChecking() const;

  public slots:
    void onPreviewRequested(const QString &sn, bool connected, bool fullScreen, bool activate);
    void onPreviewStopRequested();
    void onPreviewRaiseRequested();
    void onPreviewClosed();
    void onPreviewNext();
    void onCheckPreview();

  private:
    void startCheck();
    void nextOrRestart(bool connected);
    void updateTitle(const QString &sn);

    DeviceTableView *table;
    FrmPreview *previewWindow = nullptr;
    QTimer *previewCheckTimer = nullptr;
};

// Makes the preview controller of the main window's device table.
void attachPreviewWindow(DeviceTableView *table);

#endif
