// Writes one firmware, configuration or custom file fixture.
// Usage: filegen_cli <firmware|config|custom> <fault> <out> [model]
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "filegen.h"

namespace fg = quillet::test::filegen;

namespace
{

// Exact, case-sensitive words for the second argument. main() looks a fault up here and usage()
// prints the same rows, so a new Fault value can be requested from the command line only once it
// has a row.
const std::pair<const char *, fg::Fault> kFaults[] = {
    {"none", fg::Fault::None},
    {"bad-magic", fg::Fault::BadMagic},
    {"zero-header-crc", fg::Fault::ZeroHeaderCrc},
    {"bad-header-crc", fg::Fault::BadHeaderCrc},
    {"corrupt-payload", fg::Fault::CorruptPayload},
    {"bad-payload-crc", fg::Fault::BadPayloadCrc},
    {"wrong-device-type", fg::Fault::WrongDeviceType},
    {"empty-model", fg::Fault::EmptyModel},
    {"zero-version", fg::Fault::ZeroVersion},
    {"zero-payload-length", fg::Fault::ZeroPayloadLength},
    {"truncated-by-one", fg::Fault::TruncatedByOne},
    {"extra-byte", fg::Fault::ExtraByte},
    {"not-scrambled", fg::Fault::NotScrambled},
    {"empty-info-text", fg::Fault::EmptyInfoText},
};

// Returns 2 for a bad command line, so that callers can tell it from the 1 that main() returns
// when the output cannot be written.
int usage(const char *self)
{
    std::fprintf(stderr, "usage: %s <firmware|config|custom> <fault> <out> [model]\nfaults:", self);
    for (const auto &f : kFaults)
        std::fprintf(stderr, " %s", f.first);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5)
        return usage(argv[0]);
    fg::FileRecipe recipe;
    if (std::strcmp(argv[1], "firmware") == 0)
        recipe.kind = fg::Kind::Firmware;
    else if (std::strcmp(argv[1], "config") == 0)
        recipe.kind = fg::Kind::Config;
    else if (std::strcmp(argv[1], "custom") == 0)
        recipe.kind = fg::Kind::Custom;
    else
        return usage(argv[0]);
    // Stays null for an unknown word. That differs from "none", which matches a row and points at
    // Fault::None, so a misspelt fault is refused instead of yielding a valid file.
    const fg::Fault *fault = nullptr;
    for (const auto &f : kFaults)
        if (std::strcmp(argv[2], f.first) == 0)
            fault = &f.second;
    if (fault == nullptr)
        return usage(argv[0]);
    // Without the optional argument the recipe keeps its default model, "QC-100".
    if (argc == 5)
        recipe.model = argv[4];
    if (!fg::writeFile(argv[3], fg::make(recipe, *fault))) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
