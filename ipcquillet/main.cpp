// The program's entry: everything happens in runProgram.
#include "program_main.h"
#include "setup_lifecycle.h"
#include "worker_lifecycle.h"

int main(int argc, char *argv[])
{
    registerSetupWorkerParts();
    registerDeviceWorkerParts();
    return runProgram(argc, argv);
}
