// The program's entry: everything happens in runProgram.
#include "frm_ipc_quillet.h"
#include "program_main.h"
#include "setup_lifecycle.h"
#include "update_client_wiring.h"
#include "worker_lifecycle.h"

// Registers the setup and device worker parts first, then hands runProgram a hook that builds the
// main window and connects the update client to it.
int main(int argc, char *argv[])
{
    registerSetupWorkerParts();
    registerDeviceWorkerParts();
    ProgramHooks hooks;
    hooks.makeMainWindow = [] {
        auto *window = new FrmIpcQuillet;
        connectUpdateClient(window);
        return window;
    };
    return runProgram(argc, argv, hooks);
}
