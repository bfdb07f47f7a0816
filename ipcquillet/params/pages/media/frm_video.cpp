/*
 * Translates between the resolution codes in the template's video record and positions in the two
 * resolution lists. The lists are filled from the same tables that on_btnOK_clicked later uses to
 * turn positions back into codes, so both directions agree. The encoder needs no table, as its
 * list position is the stored value.
 */
#include "frm_video.h"

#include "param_template.h"
#include "ui_frm_video.h"
#include "video_resolution_table.h"

namespace
{
// Positions of the encoding list; the position is the stored value.
constexpr int kEncoderH264 = 0;
constexpr int kEncoderH265 = 1;
} // namespace

FrmVideo::FrmVideo(QWidget *parent) : ParamPage(parent), ui(new Ui::FrmVideoClass)
{
    ui->setupUi(this);
    initForm();
}

FrmVideo::~FrmVideo()
{
    delete ui;
}

// Adds the items in table order, so a list index can go straight to videoResolutionCode.
void FrmVideo::fillResolutionList(QComboBox *list, const VideoResolutionTable &table)
{
    list->clear();
    for (std::size_t i = 0; i < table.count; ++i) {
        // Only "use the program's default" is a word; resolutions are shown as they are named.
        list->addItem(i == 0 ? tr("AppDefault") : QString::fromLatin1(table.items[i].text));
    }
}

void FrmVideo::initForm()
{
    setContextForm(ui->widget);
    fillResolutionList(ui->comBoxMainResolution, videoMainResolutions());
    fillResolutionList(ui->comBoxSubResolution, videoSubResolutions());
    ui->comBoxEncodingFormat->clear();
    ui->comBoxEncodingFormat->addItem(QStringLiteral("H.264"));
    ui->comBoxEncodingFormat->addItem(QStringLiteral("H.265"));

    const KVideoPara &video = paramTemplate().video;
    // A code the list does not have leaves it at "AppDefault".
    const int mainPosition = videoResolutionPosition(videoMainResolutions(), video.mainResolution);
    if (mainPosition >= 0) {
        ui->comBoxMainResolution->setCurrentIndex(mainPosition);
    }
    // For example, sub stream code 11 is found at position 4, shown as 800 * 448.
    const int subPosition = videoResolutionPosition(videoSubResolutions(), video.subResolution);
    if (subPosition >= 0) {
        ui->comBoxSubResolution->setCurrentIndex(subPosition);
    }
    // Any other value leaves H.264 showing, because a combo box selects the first item added to an
    // empty list.
    if (video.encoder == kEncoderH264 || video.encoder == kEncoderH265) {
        ui->comBoxEncodingFormat->setCurrentIndex(video.encoder);
    }
    showLockDefault(ui->ckLockDefaultParam, video.lockDefault);
}

void FrmVideo::on_btnOK_clicked()
{
    KVideoPara video;
    // A stored code that was missing from the list is showing as "AppDefault" by now, so OK
    // replaces it with 0.
    video.mainResolution = videoResolutionCode(videoMainResolutions(), ui->comBoxMainResolution->currentIndex());
    video.subResolution = videoResolutionCode(videoSubResolutions(), ui->comBoxSubResolution->currentIndex());
    const int encoder = ui->comBoxEncodingFormat->currentIndex();
    // Without a selection the index is -1, and the encoder keeps the value a new KVideoPara starts
    // with.
    if (encoder == kEncoderH264 || encoder == kEncoderH265) {
        video.encoder = encoder;
    }
    video.lockDefault = lockDefaultOf(ui->ckLockDefaultParam);
    paramTemplate().video = video;
    showSaveSuccess();
}
