#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole
# tree under AddressSanitizer with UndefinedBehaviorSanitizer, the protocol
# libraries and camwire under ThreadSanitizer, the normal build of the whole
# tree, and finally every fuzz target for a short time from its seeds.
#
# The tests spend most of their time waiting on sockets, timers and child
# processes, so while one tree's tests run, the trees after it are built in
# the background at a lower priority (the tests keep the CPU they ask for).
# Each background build's output is shown when that tree's tests start.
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

# The later trees, one after another; each build's output goes to
# <tree>/background-build.log, with a mark beside it once the tree is built.
later_builds() {
  renice -n 10 -p "$BASHPID" >/dev/null
  build_tree "$root/build-tsan" "${tsan_args[@]}" >"$root/build-tsan/background-build.log" 2>&1
  touch "$root/build-tsan/background-build.done"
  build_tree "$root/build" "${normal_args[@]}" >"$root/build/background-build.log" 2>&1
  touch "$root/build/background-build.done"
  scripts/fuzz.sh --build-only >"$root/build-fuzz/background-build.log" 2>&1
  touch "$root/build-fuzz/background-build.done"
}
for dir in build-tsan build build-fuzz; do
  mkdir -p "$root/$dir"
  rm -f "$root/$dir/background-build.log" "$root/$dir/background-build.done"
done
# Its own process group, so that a run that ends early stops the whole build.
set -m
later_builds &
later_pid=$!
set +m
stop_later_builds() { kill -- -"$later_pid" 2>/dev/null || true; }
trap stop_later_builds EXIT
trap 'stop_later_builds; exit 130' INT TERM HUP

# Waits until the background has built the tree $1 and shows its build
# output; a background build that failed ends the run with its output.
wait_for_build() {
  local dir=$1
  # While this run only waits for it, the build need not yield to anything of
  # ours: normal priority (where allowed: root) against other work on the
  # machine, and lower again once tests run beside it.
  renice -n 0 -g "$later_pid" >/dev/null 2>&1 || true
  while [ ! -e "$dir/background-build.done" ] && kill -0 "$later_pid" 2>/dev/null; do
    sleep 2
  done
  renice -n 10 -g "$later_pid" >/dev/null 2>&1 || true
  cat "$dir/background-build.log" 2>/dev/null || true
  if [ ! -e "$dir/background-build.done" ]; then
    echo "test.sh: the background build of $dir failed" >&2
    exit 1
  fi
}

stage "sanitizer tests: whole tree (ASan + UBSan); later trees building in the background"
run_tests "$root/build-asan"

stage "sanitizer build: protocol libraries and camwire (TSan)"
wait_for_build "$root/build-tsan"
stage "sanitizer tests: protocol libraries and camwire (TSan)"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/cmake/tsan.supp" run_tests "$root/build-tsan"

stage "normal build"
wait_for_build "$root/build"
stage "normal tests"
run_tests "$root/build"

stage "fuzz targets (clang, libFuzzer, ASan + UBSan)"
wait_for_build "$root/build-fuzz"
wait "$later_pid"
trap - EXIT INT TERM HUP
scripts/fuzz.sh -t 15 -j "$jobs"
stage "done"
