#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# protocol libraries under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer, then the normal build of the whole tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh

# Namespaces left behind by a test that was killed.
if [ "$(id -u)" -eq 0 ]; then
  for ns in $(ip netns list 2>/dev/null | awk '$1 ~ /^iq[0-9]+p[0-9]+$/ {print $1}'); do
    ip netns del "$ns" || true
  done
fi

configure_and_test() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== sanitizer build: protocol libraries (ASan + UBSan)"
configure_and_test "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQUILLET_ASAN=ON \
  -DQUILLET_PROTOCOL_ONLY=ON -DQUILLET_BUILD_BENCH=OFF

echo "== sanitizer build: protocol libraries (TSan)"
TSAN_OPTIONS=halt_on_error=1 configure_and_test "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DQUILLET_TSAN=ON \
  -DQUILLET_PROTOCOL_ONLY=ON -DQUILLET_BUILD_BENCH=OFF

echo "== normal build"
configure_and_test "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
