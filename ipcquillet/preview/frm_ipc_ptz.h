#ifndef IPCQUILLET_FRM_IPC_PTZ_H
#define IPCQUILLET_FRM_IPC_PTZ_H
// The small semi-transparent PTZ panel that floats over the live preview: a
// direction pad, zoom and focus buttons, focus lock and the preset positions
// 1 to 256. It keeps no camera state; every control sends one
// CMD_PTZ_CONTROL (a DevPtzPara with speed 128) for the previewed camera
// through the command hub. A move or lens button sends its command when
// pressed and a stop when released; nothing repeats while it is held.
//
// GUI thread only.

#include <QString>
#include <QWidget>

class IPCEvent;
class FrmIpcPtzForm;

class FrmIpcPtz : public QWidget
{
    Q_OBJECT

  public:
    // The speed every command of the panel carries.
    static constexpr int kPtzSpeed = 128;

    explicit FrmIpcPtz(QWidget *parent = nullptr);
    ~FrmIpcPtz() override;

    // The camera the commands are for; empty until the first preview.
    void setSerialNumber(const QString &sn);
    QString currentSerialNumber() const { return serialNumber; }
    // Where the commands go; IPCEvent::Instance() by default (tests).
    void setCommandHub(IPCEvent *hub) { hub_ = hub; }
    // The form's widgets (the preview window and tests).
    FrmIpcPtzForm *form() const { return ui; }

  public slots:
    void initForm();
    void on_btnMenuClose_clicked();
    void on_btnPtzZoomIn_pressed();
    void on_btnPtzZoomIn_released();
    void on_btnPtzZoomOut_pressed();
    void on_btnPtzZoomOut_released();
    void on_btnPtzFocusIn_pressed();
    void on_btnPtzFocusIn_released();
    void on_btnPtzFocusOut_pressed();
    void on_btnPtzFocusOut_released();
    void on_btnPtzFocusLock_clicked();
    void on_btnAddPresetPos_clicked();
    void on_btnDelPresetPos_clicked();
    void on_btnCallPresetPos_clicked();
    void slot_mousePressed(int zone, const QString &name);
    void slot_mouseReleased(int zone, const QString &name);

  private:
    void sendPtz(int cmd, int value = 0);
    int presetNumber() const;

    FrmIpcPtzForm *ui = nullptr;
    QString serialNumber;
    IPCEvent *hub_ = nullptr;
};

#endif
