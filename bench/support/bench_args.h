#pragma once
// Command-line numbers of the benchmarks.
#include <cerrno>
#include <cstdlib>

// A whole number in [low, high], or nothing.
inline bool parseCount(const char *text, int low, int high, int *out)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}
