#pragma once
// Figures of repeated benchmark runs: the lowest, the middle and the highest
// of a series, and a line that prints them. Header only; no folder of its
// own in the build (bench/support has no CMakeLists.txt).
#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench
{

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.max = values.back();
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

// "  <label>: min X  median Y  max Z <unit>" with printf's format for the numbers.
inline void printSpread(const char *label, const std::vector<double> &values, const char *unit,
                        const char *number = "%.3f")
{
    const Spread s = spreadOf(values);
    std::printf("  %s: min ", label);
    std::printf(number, s.min);
    std::printf("  median ");
    std::printf(number, s.median);
    std::printf("  max ");
    std::printf(number, s.max);
    std::printf(" %s (%zu runs)\n", unit, values.size());
}

} // namespace bench
