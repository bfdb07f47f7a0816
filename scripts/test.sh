#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole
# tree under AddressSanitizer with UndefinedBehaviorSanitizer, the protocol
# libraries and camwire under ThreadSanitizer, the normal build of the whole
# tree, and finally every fuzz target for a short time from its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# QUILLET_JOBS limits the parallel jobs on a shared machine.
jobs=${QUILLET_JOBS:-$(nproc)}

scripts/install-deps.sh

# Namespaces left behind by a test that was killed.
if [ "$(id -u)" -eq 0 ]; then
  for ns in $(ip netns list 2>/dev/null | awk '$1 ~ /^iq[0-9]+p[0-9]+$/ {print $1}'); do
    ip netns del "$ns" || true
  done
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure_and_test() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== sanitizer build: whole tree (ASan + UBSan)"
configure_and_test "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUILLET_ASAN=ON \
  -DQUILLET_PROTOCOL_ONLY=OFF -DQUILLET_BUILD_BENCH=OFF

# ThreadSanitizer where it is reliable: the protocol libraries and camwire,
# whose threads share Qt containers and Qt's own locks only in the ways
# cmake/tsan.supp explains. Not the GUI code: Debian's Qt is not built with
# TSan.
echo "== sanitizer build: protocol libraries and camwire (TSan)"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/tsan.supp" configure_and_test "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DQUILLET_TSAN=ON \
  -DQUILLET_PROTOCOL_ONLY=ON -DQUILLET_EXTRA_DIRS=camwire -DQUILLET_BUILD_BENCH=OFF

echo "== normal build"
configure_and_test "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_PROTOCOL_ONLY=OFF

echo "== fuzz targets (clang, libFuzzer, ASan + UBSan)"
scripts/fuzz.sh -t 15 -j "$jobs"
