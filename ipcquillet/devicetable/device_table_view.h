#ifndef IPCQUILLET_DEVICE_TABLE_VIEW_H
#define IPCQUILLET_DEVICE_TABLE_VIEW_H
// The device table in the centre of the main window: the rows of
// StandardTableModel through a filtering and sorting proxy, a check box in
// every row and one in the header. A refresh once a second keeps the rows in
// step with the device registry; the main window takes the checked serial
// numbers for its batch commands from here, and a click on a row copies the
// camera's Cloud ID and shows its QR code.
//
// Live preview: the view keeps the preview queue (double click: the clicked
// camera and the ones below it; image test: every visible camera) and asks
// for each camera to be shown through sig_previewRequested (and for the
// window to close through sig_previewStopRequested). The preview window
// connects to those signals and reports back through onPreviewNext and
// onPreviewClosed. A double click on the camera whose video is running only
// asks for the window to be raised (sig_previewRaiseRequested).
//
// GUI thread only. Commands leave through the queued signals of the hub.

#include <functional>

#include <QImage>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVector>

class CheckBoxHeaderView;
class IPCEvent;
class ProxyModel;
class QTimer;
class StandardTableModel;
class TableViewItemDelegate;

class DeviceTableView : public QTableView
{
    Q_OBJECT

  public:
    explicit DeviceTableView(QWidget *parent = nullptr);
    ~DeviceTableView() override;

    // Serial numbers of the checked rows in the order the user sorted, rows
    // hidden by the filter included (every batch command).
    QStringList checkedSerialNumbers() const;
    // The checked rows the filter shows, in view order (label printing).
    QStringList checkedVisibleSerialNumbers() const;
    // Emits sig_checkedRowCountChanged with the checked rows of the model.
    void emitCheckedRowCount();
    // Header box: 0 none (or no rows) checked, 1 some, 2 every visible row.
    void updateHeaderCheckBox();
    void setFilterText(const QString &text);
    // The command message shown in the camera's Status cell; an empty serial
    // number does nothing.
    void setRowMessage(const QString &sn, const QString &text);
    // A camera that rebooted leaves the table until the registry has it again.
    void removeDevice(const QString &sn);
    // Empties the table and ends a preview sequence.
    void clear();
    // The once-a-second refresh: startUpdate refreshes at once, then runs it.
    void startUpdate();
    void stopUpdate();
    // Previews every visible camera in turn in full screen, with the two
    // factory commands for each.
    void startImageTest();
    // Previews one camera: remembers it as the one being previewed, sends
    // the image-test commands when the test runs and the camera is connected,
    // and emits sig_previewRequested.
    void preview(const QString &sn, bool fullScreen, bool activate);

    // The rows (tests, the main window's counters).
    StandardTableModel *tableModel() const { return model_; }
    // Where the view's commands go; IPCEvent::Instance() by default.
    void setCommandHub(IPCEvent *hub) { hub_ = hub; }
    // Whether the preview window's video is running (set by the preview
    // window's owner; without it a double click always starts a preview).
    void setPreviewRunningCheck(std::function<bool()> running) { previewRunning_ = std::move(running); }

    bool isImageTestMode() const { return imageTestMode; }
    QString currentPreviewSerialNumber() const { return previewSerialNumber; }
    QStringList pendingPreviewQueue() const { return previewQueue; }

  signals:
    void sig_checkedRowCountChanged(int checkedRows);
    void sig_rowCountChanged(int rows);
    // QR code of the clicked camera; a null image clears it.
    void sig_P2PQRCodeChanged(const QImage &image);
    // The preview window's seam: show this camera (connected: whether its
    // video can be started now).
    void sig_previewRequested(const QString &sn, bool connected, bool fullScreen, bool activate);
    // The preview window's seam: stop the video and close the window (the
    // table was cleared or is going away).
    void sig_previewStopRequested();
    // The preview window's seam: bring the window to the front, leaving its
    // video and the queue as they are.
    void sig_previewRaiseRequested();

  public slots:
    void onClicked(const QModelIndex &index);
    void onDoubleClicked(const QModelIndex &index);
    void onHeaderViewCheckBoxStateChanged(int state);
    void onUpdateTable();
    void onEntered(const QModelIndex &index);
    // The preview window was closed: the sequence ends.
    void onPreviewClosed();
    // Space in the preview window: the next queued camera.
    void onPreviewNext();
    void onOpenBrowser(const QString &sn);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    void initTable();
    void initSignalSlots();
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    // A row's check changed, by mouse, by Space or in the model itself.
    void onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void showContextMenu(const QPoint &position);
    // Runs `send` with the hub and the camera shown when the delay has passed.
    void sendLater(int delayMs, std::function<void(IPCEvent *hub, const QString &sn)> send);
    QStringList serialNumbersOf(const ProxyModel *proxy, int firstRow, bool checkedOnly) const;
    void setRowDelegates(int hoverRow);

    ProxyModel *viewProxy = nullptr;
    ProxyModel *allRowsProxy = nullptr;
    StandardTableModel *model_ = nullptr;
    CheckBoxHeaderView *header = nullptr;
    TableViewItemDelegate *plainDelegate = nullptr;
    TableViewItemDelegate *hoverDelegate = nullptr;
    bool imageTestMode = false;
    QString previewSerialNumber;
    QStringList previewQueue;
    QTimer *updateTimer = nullptr;
    IPCEvent *hub_ = nullptr;
    std::function<bool()> previewRunning_;
    int hoverRow_ = -1;
    // Set while the header box ticks the rows: they are counted once after.
    bool settingAllChecks_ = false;
};

#endif
