#include "update_client_wiring.h"

#include <QMetaObject>

#include "frm_ipc_quillet.h"
#include "frm_sys_settings.h"
#include "tool_ota.h"
#include "update_client_hooks.h"

void connectUpdateClient(FrmIpcQuillet *window)
{
    ToolOTA *client = ToolOTA::Instance();
    // The client lives in its own thread: its notices arrive queued.
    QObject::connect(client, &ToolOTA::sig_lastestVersionNotify, window, &FrmIpcQuillet::onReceiveLastestAppVersion,
                     Qt::QueuedConnection);
    UpdateClientHooks::stopAutoCheck() = [client] {
        QMetaObject::invokeMethod(client, "stopAutoCheck", Qt::QueuedConnection);
    };
    // Direct: the download must have stopped when the window has closed.
    UpdateClientHooks::stopUpgrade() = [client] {
        QMetaObject::invokeMethod(client, "stopUpgrade", Qt::DirectConnection);
    };
    FrmSysSettings::setUpdateClientProvider([client]() -> QObject * { return client; });
}
