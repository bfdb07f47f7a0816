#pragma once
// FrmVideo: the "Video" page of Other Parameters. Edits the encoding
// settings of the parameter template (ParamTemplate::video): the main and
// sub stream resolutions and the encoder. The record holds the device's
// resolution codes; the lists show names in their own order, and the page
// converts between the two (video_resolution_table.h). Nothing is stored
// before OK.
//
// Threads: GUI thread only.
#include "param_page.h"

class QComboBox;
struct VideoResolutionTable;

namespace Ui
{
class FrmVideoClass;
}

class FrmVideo : public ParamPage
{
    Q_OBJECT

  public:
    explicit FrmVideo(QWidget *parent = nullptr);
    ~FrmVideo() override;

  public slots:
    // Shows the stored record (also done by the constructor).
    void initForm();

  private slots:
    void on_btnOK_clicked();

  private:
    void fillResolutionList(QComboBox *list, const VideoResolutionTable &table);

    Ui::FrmVideoClass *ui;
};
