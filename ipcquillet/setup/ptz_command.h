#pragma once
// CMD_PTZ_CONTROL as the PTZ panel sends it: built from its record
// (command_args.h) behind a function, so that the panel's own names of the
// PTZ commands do not meet the device SDK's. Any thread.
#include <QString>

#include "dev_ptz_para.h"

class IPCEvent;

void emitPtzControl(IPCEvent *hub, const QString &sn, const DevPtzPara &para);
