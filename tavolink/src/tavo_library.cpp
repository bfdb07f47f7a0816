// tavolink: TAVO protocol client library.
namespace {
[[maybe_unused]] constexpr const char kLibraryName[] = "tavolink";
}
