// The program's entry: everything happens in runProgram.
#include "program_main.h"
#include "worker_lifecycle.h"

int main(int argc, char *argv[])
{
    registerDeviceWorkerParts();
    return runProgram(argc, argv);
}
