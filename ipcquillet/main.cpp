// The program's entry: everything happens in runProgram.
#include "program_main.h"

int main(int argc, char *argv[])
{
    return runProgram(argc, argv);
}
