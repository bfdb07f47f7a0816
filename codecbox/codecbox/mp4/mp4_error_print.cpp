/*
 * Formats into a stack buffer, cutting longer text, and hands the result to the debug output.
 */
#include "mp4_error_print.h"

#include <cstdarg>
#include <cstdio>

#include "debug_output/plat_debug_output.h"

void mp4_error_print(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plat::debugOutput(text);
}
