#pragma once
// FrmLamp: the "Lamp" page of Other Parameters. Edits the lamp board
// settings of the parameter template (ParamTemplate::lamp). The kind of
// lamp board and its working mode fold into one stored number (lamp_type.h);
// the day/night source can be chosen only for the infrared lamp in infrared
// mode and is otherwise forced to scene brightness. Nothing is stored before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

namespace Ui
{
class FrmLampClass;
}

class FrmLamp : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmLamp(QWidget *parent = nullptr);
    ~FrmLamp() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();
    void on_comboBoxDualLightType_currentIndexChanged(int index);
    void on_comBoxIRMode_currentIndexChanged(int index);

  private:
    void fillLists();
    void showWorkModeOf(int lightType);
    void forceSceneBrightness();

    Ui::FrmLampClass *ui;
};
