#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole
# tree under AddressSanitizer with UndefinedBehaviorSanitizer, the protocol
# libraries and camwire under ThreadSanitizer, the normal build of the whole
# tree, and finally every fuzz target for a short time from its seeds.
#
# The trees are built one after the other, each while the tests of the tree
# before it run: most tests wait on sockets, timers and child processes, so
# a build at lower priority beside them costs them little and saves most of
# its own time. The tests of one tree never run beside the tests of another.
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

# The trees after the first are built in the background, one after the
# other, at lower priority; each build's output goes to ci-build.log in its
# tree and its exit status to ci-build.status. The builder is a process group of its
# own, so that a failed stage can stop it whole.
background_builds() {
  local dir
  for dir in build-tsan build build-fuzz; do
    mkdir -p "$root/$dir"
    rm -f "$root/$dir/ci-build.status"
  done
  set -m
  (
    renice -n 10 -p "$BASHPID" >/dev/null
    run_build() {
      local dir=$1; shift
      if "$@" >"$dir/ci-build.log" 2>&1; then echo 0 >"$dir/ci-build.status"; else echo 1 >"$dir/ci-build.status"; fi
    }
    run_build "$root/build-tsan" build_tree "$root/build-tsan" "${tsan_args[@]}"
    run_build "$root/build" build_tree "$root/build" "${normal_args[@]}"
    run_build "$root/build-fuzz" scripts/fuzz.sh --build-only
  ) &
  builder=$!
  set +m
}

# Waits until the background build of a tree has finished; shows its output
# when it failed.
await_build() {
  local dir=$1
  while [ ! -f "$dir/ci-build.status" ]; do
    if ! kill -0 "$builder" 2>/dev/null && [ ! -f "$dir/ci-build.status" ]; then
      echo "the background build of $dir ended without a result" >&2
      exit 1
    fi
    sleep 2
  done
  if [ "$(cat "$dir/ci-build.status")" != 0 ]; then
    cat "$dir/ci-build.log" >&2
    echo "build of $dir failed" >&2
    exit 1
  fi
  tail -n 1 "$dir/ci-build.log"
}

run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300
}

trap '[ -n "${builder:-}" ] && kill -- -"$builder" 2>/dev/null || true' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage() { echo "== $1 ($(date -u +%H:%M:%S))"; }

stage "sanitizer build: whole tree (ASan + UBSan)"
build_tree "$root/build-asan" "${asan_args[@]}"
background_builds
stage "sanitizer tests: whole tree (ASan + UBSan); TSan, normal and fuzz trees build meanwhile"
run_tests "$root/build-asan"

stage "sanitizer tests: protocol libraries and camwire (TSan)"
await_build "$root/build-tsan"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/tsan.supp" run_tests "$root/build-tsan"

stage "normal tests"
await_build "$root/build"
run_tests "$root/build"

stage "fuzz targets (clang, libFuzzer, ASan + UBSan)"
await_build "$root/build-fuzz"
scripts/fuzz.sh -t 15 -j "$jobs"
stage "done"
