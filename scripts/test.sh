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
export QUILLET_TOOLS_INSTALLED=1 # tests fail (not skip) when a tool installed above is missing

# Namespaces left behind by a test that was killed: a test's namespaces are
# named iq<pid>p<n> after its process, so only those whose process is gone
# are removed (tests of another run on this machine keep theirs).
if [ "$(id -u)" -eq 0 ]; then
  for ns in $(ip netns list 2>/dev/null | awk '$1 ~ /^iq[0-9]+p[0-9]+$/ {print $1}'); do
    pid=${ns#iq}
    pid=${pid%%p*}
    if ! kill -0 "$pid" 2>/dev/null; then
      ip netns del "$ns" || true
    fi
  done
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

asan_args=(-DCMAKE_BUILD_TYPE=Debug -DQUILLET_ASAN=ON -DQUILLET_PROTOCOL_ONLY=OFF -DQUILLET_BUILD_BENCH=OFF)
# ThreadSanitizer where it is reliable: the protocol libraries and camwire,
# whose threads share Qt containers and Qt's own locks only in the ways
# cmake/tsan.supp explains. Not the GUI code: Debian's Qt is not built with
# TSan.
tsan_args=(-DCMAKE_BUILD_TYPE=Debug -DQUILLET_TSAN=ON -DQUILLET_PROTOCOL_ONLY=ON -DQUILLET_EXTRA_DIRS=camwire
           -DQUILLET_BUILD_BENCH=OFF)
normal_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_PROTOCOL_ONLY=OFF)

build_tree() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage() { echo "== $1 ($(date -u +%H:%M:%S))"; }

stage "sanitizer build: whole tree (ASan + UBSan)"
build_tree "$root/build-asan" "${asan_args[@]}"
run_tests "$root/build-asan"

stage "sanitizer build: protocol libraries and camwire (TSan)"
build_tree "$root/build-tsan" "${tsan_args[@]}"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/tsan.supp" run_tests "$root/build-tsan"

stage "normal build"
build_tree "$root/build" "${normal_args[@]}"
run_tests "$root/build"

stage "fuzz targets (clang, libFuzzer, ASan + UBSan)"
scripts/fuzz.sh -t 15 -j "$jobs"
stage "done"
