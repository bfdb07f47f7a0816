#pragma once
// ParamTemplate: the one set of device settings the user prepares once and
// applies to every checked camera (the IP address plan and the ten "Other
// Parameters" items with their check marks), and the program-wide instance of
// it that the setting pages edit.
//
// Threads: the program-wide instance (paramTemplate(), videoQualityHighPara())
// is read and changed in the GUI thread only. A batch command carries its own
// copy (the record is copyable and registered as a meta type), so a worker
// never reads a record the GUI thread may be changing.
#include <QHash>
#include <QMetaType>
#include <QString>

#include "ksdk_records.h"
#include "others_setup_cmd.h"

struct ParamTemplate {
    KNetPara network;
    KQwtPara qwt;
    KAudioPara audio;
    KVideoPara video;
    KOSDPara osd;
    KImagePara image;
    KLampPara lamp;
    KSystemPara system;
    KSystemMaintenance maintenance;
    KGB28181Para gb28181;
    KAccountPara account;
    bool batchGB28181 = false;
    QString gb28181Excel;
    // Keyed by OthersSetupCmd; a missing entry counts as unchecked.
    QHash<int, bool> checkedItems;

    bool isChecked(OthersSetupCmd item) const { return checkedItems.value(item, false); }
};

Q_DECLARE_METATYPE(ParamTemplate)

// The program-wide template (GUI thread).
ParamTemplate &paramTemplate();

// The program-wide high-quality video record that CMD_SET_VIDEO_QUALITY_HIGH
// sends (GUI thread); {0, 1, 25, 3072} until the first reset.
KVideoQualityHigh &videoQualityHighPara();
