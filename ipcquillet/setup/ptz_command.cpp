/*
 * Wraps a PTZ record in its typed command and emits it.
 */
#include "ptz_command.h"

#include "command_args.h"

void emitPtzControl(IPCEvent *hub, const QString &sn, const DevPtzPara &para)
{
    emitCommand(hub, CommandArgs<CMD_PTZ_CONTROL>(sn, para));
}
