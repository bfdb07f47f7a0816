// Which page class shows which item of the "Other Parameters" dialog.
#include "others_page_list.h"

#include "frm_account.h"
#include "frm_audio.h"
#include "frm_full_netcom.h"
#include "frm_gb28181.h"
#include "frm_image.h"
#include "frm_lamp.h"
#include "frm_osd.h"
#include "frm_system.h"
#include "frm_system_maintenance.h"
#include "frm_video.h"

ParamPage *createOthersPage(OthersSetupCmd item)
{
    switch (item) {
    case OTHER_CMD_SET_QWT:
        return new FrmFullNetcom;
    case OTHER_CMD_SET_AUDIO:
        return new FrmAudio;
    case OTHER_CMD_SET_VIDEO:
        return new FrmVideo;
    case OTHER_CMD_SET_OSD:
        return new FrmOSD;
    case OTHER_CMD_SET_IMAGE:
        return new FrmImage;
    case OTHER_CMD_SET_LAMP:
        return new FrmLamp;
    case OTHER_CMD_SET_SYSTEM:
        return new FrmSystem;
    case OTHER_CMD_SET_SYSTEM_MAINTENANCE:
        return new FrmSystemMaintenance;
    case OTHER_CMD_SET_GB28181:
        return new FrmGB28181;
    case OTHER_CMD_SET_ACCOUNT:
        return new FrmAccount;
    }
    return nullptr;
}
