#ifndef IPCQUILLET_FRM_IPC_PTZ_FORM_H
#define IPCQUILLET_FRM_IPC_PTZ_FORM_H
// The widgets of the PTZ panel, built in code with the object names its
// slots are connected by (on_<object>_<signal>). GUI thread only.

#include <QCoreApplication>

class GaugeCloud4;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

class FrmIpcPtzForm
{
    Q_DECLARE_TR_FUNCTIONS(FrmIpcPtzClass)

  public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QWidget *QUIWidgetTitle = nullptr;
    QLabel *QUILabTitle = nullptr;
    QPushButton *btnMenuClose = nullptr;
    QWidget *widget = nullptr;
    GaugeCloud4 *gaugeCloud = nullptr;
    QWidget *widgetPtz = nullptr;
    QPushButton *btnPtzZoomIn = nullptr;
    QPushButton *btnPtzZoomOut = nullptr;
    QPushButton *btnPtzFocusIn = nullptr;
    QPushButton *btnPtzFocusOut = nullptr;
    QPushButton *btnPtzFocusLock = nullptr;
    QGroupBox *groupBox = nullptr;
    QComboBox *comboPresetPos = nullptr;
    QPushButton *btnAddPresetPos = nullptr;
    QPushButton *btnDelPresetPos = nullptr;
    QPushButton *btnCallPresetPos = nullptr;
};

#endif
