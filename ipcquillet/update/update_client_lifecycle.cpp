// Starts the update client with the program's workers and stops it first.
#include "app_lifecycle.h"
#include "app_values.h"
#include "setup_config.h"
#include "tool_ota.h"

namespace
{
const LifecycleRegistrar updateClientPart(
    "update client", StartOrder::UpdateClient,
    [] { ToolOTA::Instance()->open(appName, appArch, SetupConfig::autoCheckUpgrade != 0, 120000, 43200000); },
    StopOrder::UpdateClient, [] { ToolOTA::Instance()->close(); });
} // namespace
