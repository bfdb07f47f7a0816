/*
 * Turns clicks on the PTZ panel into camera commands. Every control ends in sendPtz(), which packs
 * command, fixed speed and value into one DevPtzPara and emits it through the hub with the stored
 * serial number. Direction, zoom and focus controls work in pairs, a command on press and PtzStop
 * on release, while focus lock and the presets send a single command per click. setSerialNumber()
 * has to come before the first command, or it goes out with an empty serial number.
 */
#include "frm_ipc_ptz.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "dev_ptz_para.h"
#include "frm_ipc_ptz_form.h"
#include "gauge_cloud4.h"
#include "ipc_event.h"
#include "ptz_command.h"
#include "quihelper.h"

namespace
{

// Camera-side PTZ command numbers the panel sends.
enum PtzCommand {
    // One stop serves direction, zoom and focus alike, so a release handler need not know what was
    // started.
    PtzStop = 0,
    PtzUp = 1,
    PtzDown = 2,
    PtzLeft = 3,
    PtzRight = 4,
    PtzFocusFar = 9,
    PtzFocusNear = 10,
    PtzZoomIn = 11,
    PtzZoomOut = 12,
    PtzFocusLock = 14,
    PtzHome = 15,
    PtzPresetAdd = 16,
    PtzPresetDelete = 17,
    PtzPresetCall = 18,
};

constexpr int kPresetCount = 256;

} // namespace

FrmIpcPtz::FrmIpcPtz(QWidget *parent) : QWidget(parent), ui(new FrmIpcPtzForm)
{
    ui->setupUi(this);
    initForm();
}

FrmIpcPtz::~FrmIpcPtz()
{
    // The form is a plain object without a Qt parent and must be deleted here. The widgets it
    // points to are children of the panel and are deleted by Qt.
    delete ui;
}

void FrmIpcPtz::setSerialNumber(const QString &sn)
{
    serialNumber = sn;
}

void FrmIpcPtz::initForm()
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0.75);
    setGraphicsEffect(opacity);

    ui->QUIWidgetTitle->setProperty("form", QStringLiteral("titleBar"));
    ui->QUILabTitle->setText(tr("PTZ Control"));
    QUIHelper::setSvgIcon(ui->btnMenuClose, QStringLiteral(":/primary/mw_close.svg"));
    ui->widget->setProperty("form", QStringLiteral("context"));
    ui->widgetPtz->setProperty("form", QStringLiteral("context"));

    QStringList presets;
    presets.reserve(kPresetCount);
    // Entries start at 1 and have no gaps; presetNumber() depends on that to turn an index into a
    // number.
    for (int i = 1; i <= kPresetCount; ++i)
        presets << QString::number(i);
    ui->comboPresetPos->addItems(presets);

    ui->gaugeCloud->setAutoRepeat(false);
    connect(ui->gaugeCloud, &GaugeCloud4::mousePressed, this, &FrmIpcPtz::slot_mousePressed);
    connect(ui->gaugeCloud, &GaugeCloud4::mouseReleased, this, &FrmIpcPtz::slot_mouseReleased);
}

void FrmIpcPtz::sendPtz(int cmd, int value)
{
    DevPtzPara para;
    para.cmd = cmd;
    para.speed = kPtzSpeed;
    para.value = value;
    // The hub is looked up at each send, so setting it back to null restores the default one.
    IPCEvent *hub = hub_ != nullptr ? hub_ : IPCEvent::Instance();
    emitPtzControl(hub, serialNumber, para);
}

int FrmIpcPtz::presetNumber() const
{
    // Index 0 is preset 1 and index 255 is preset 256. With nothing selected the index is -1 and
    // the result is 0.
    return ui->comboPresetPos->currentIndex() + 1;
}

void FrmIpcPtz::on_btnMenuClose_clicked()
{
    // Only hidden, because the preview window keeps the panel and shows it again from its menu.
    hide();
}

void FrmIpcPtz::on_btnPtzZoomIn_pressed()
{
    sendPtz(PtzZoomIn);
}

void FrmIpcPtz::on_btnPtzZoomIn_released()
{
    sendPtz(PtzStop);
}

void FrmIpcPtz::on_btnPtzZoomOut_pressed()
{
    sendPtz(PtzZoomOut);
}

void FrmIpcPtz::on_btnPtzZoomOut_released()
{
    sendPtz(PtzStop);
}

void FrmIpcPtz::on_btnPtzFocusIn_pressed()
{
    sendPtz(PtzFocusNear);
}

void FrmIpcPtz::on_btnPtzFocusIn_released()
{
    sendPtz(PtzStop);
}

void FrmIpcPtz::on_btnPtzFocusOut_pressed()
{
    sendPtz(PtzFocusFar);
}

void FrmIpcPtz::on_btnPtzFocusOut_released()
{
    sendPtz(PtzStop);
}

void FrmIpcPtz::on_btnPtzFocusLock_clicked()
{
    sendPtz(PtzFocusLock);
}

void FrmIpcPtz::on_btnAddPresetPos_clicked()
{
    sendPtz(PtzPresetAdd, presetNumber());
}

void FrmIpcPtz::on_btnDelPresetPos_clicked()
{
    sendPtz(PtzPresetDelete, presetNumber());
}

void FrmIpcPtz::on_btnCallPresetPos_clicked()
{
    sendPtz(PtzPresetCall, presetNumber());
}

void FrmIpcPtz::slot_mousePressed(int zone, const QString &)
{
    // The pad's zones: 0 bottom, 1 left, 2 top, 3 right, 4 centre.
    switch (zone) {
    case 0:
        sendPtz(PtzDown);
        break;
    case 1:
        sendPtz(PtzLeft);
        break;
    case 2:
        sendPtz(PtzUp);
        break;
    case 3:
        sendPtz(PtzRight);
        break;
    case 4:
        sendPtz(PtzHome);
        break;
    default:
        break;
    }
}

void FrmIpcPtz::slot_mouseReleased(int zone, const QString &)
{
    // The same zones that the press handler accepts, so a zone that sent nothing gets no stop
    // either.
    if (zone >= 0 && zone <= 4)
        sendPtz(PtzStop);
}
