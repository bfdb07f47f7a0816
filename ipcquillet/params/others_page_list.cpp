// Which page class shows which item of the "Other Parameters" dialog.
#include "others_page_list.h"

#include "frm_account.h"
#include "frm_gb28181.h"
#include "frm_system.h"

ParamPage *createOthersPage(OthersSetupCmd item)
{
    switch (item) {
    case OTHER_CMD_SET_SYSTEM:
        return new FrmSystem;
    case OTHER_CMD_SET_GB28181:
        return new FrmGB28181;
    case OTHER_CMD_SET_ACCOUNT:
        return new FrmAccount;
    default:
        return nullptr;
    }
}
