#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one from its seeds, then over its
# regression inputs once.
#
# usage: scripts/fuzz.sh [-t seconds] [-j jobs] [-b build-dir] [--build-only] [name-pattern...]
#   -t  seconds per target (default 300; CI runs 15)
#   -j  targets run at once (default: half the cores)
#   -b  build folder (default build-fuzz)
#   name-pattern: extended regular expressions on target names (default: all)
#
# What a run finds is kept in <build>/fuzz-work/<target>/ (the grown corpus,
# which the next run starts from) and <build>/fuzz-work/crashes/. An input
# that crashed belongs, once the fault is fixed, in the target's
# fuzz/regressions/<target>/ folder, where ctest replays it in every tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
build="$root/build-fuzz"
build_only=0
patterns=()

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
}
die_usage() {
  echo "fuzz.sh: $1" >&2
  usage >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
  -h | --help) usage; exit 0 ;;
  -t) [ $# -ge 2 ] || die_usage "-t needs a number of seconds"
      [[ "$2" =~ ^[1-9][0-9]*$ ]] || die_usage "bad number of seconds: $2"
      seconds=$2; shift 2 ;;
  -j) [ $# -ge 2 ] || die_usage "-j needs a number of jobs"
      [[ "$2" =~ ^[1-9][0-9]*$ ]] || die_usage "bad number of jobs: $2"
      jobs=$2; shift 2 ;;
  -b) [ $# -ge 2 ] || die_usage "-b needs a folder"
      build=$(realpath -m "$2"); shift 2 ;;
  --build-only) build_only=1; shift ;;
  -*) die_usage "unknown option: $1" ;;
  *) patterns+=("$1"); shift ;;
  esac
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLET_FUZZ=ON -DQUILLET_ASAN=ON -DQUILLET_BUILD_TESTS=OFF -DQUILLET_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
# QUILLET_JOBS limits the build jobs on a shared machine, as in test.sh.
cmake --build "$build" -j "${QUILLET_JOBS:-$(nproc)}" --target fuzz_targets
[ "$build_only" -eq 1 ] && exit 0

manifest="$build/fuzz/targets.txt"
work="$build/fuzz-work"
mkdir -p "$work/crashes"

selected=()
while IFS= read -r line; do
  name=${line%%$'\t'*}
  if [ ${#patterns[@]} -gt 0 ]; then
    match=0
    for p in "${patterns[@]}"; do
      [[ "$name" =~ $p ]] && match=1
    done
    [ "$match" -eq 1 ] || continue
  fi
  selected+=("$name")
done <"$manifest"
[ ${#selected[@]} -gt 0 ] || die_usage "no fuzz target matches: ${patterns[*]}"

export QUILLET_DEBUG_OUTPUT=off QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: fuzz from the seeds for the given time, then replay the
# regression inputs whole (the time-boxed run cuts inputs to 64 KiB).
run_one() {
  local name=$1 line exe dict seeds log
  line=$(grep -P "^\Q$name\E\t" "$manifest")
  IFS=$'\t' read -r -a fields <<<"$line"
  exe=${fields[1]}
  dict=${fields[2]}
  seeds=${fields[3]}
  local regressions=("${fields[@]:4}")
  local opts=(-max_total_time="$seconds" -max_len=65536 -timeout=25 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix="$work/crashes/$name-")
  [ "$dict" != "-" ] && opts+=(-dict="$dict")
  log="$work/$name.log"
  mkdir -p "$work/$name"
  if ! "$exe" "${opts[@]}" "$work/$name" "$seeds" >"$log" 2>&1; then
    echo "FAIL $name (fuzzing): see $log"
    return 1
  fi
  if [ ${#regressions[@]} -gt 0 ] &&
     ! "$exe" -runs=0 -timeout=25 -rss_limit_mb=2048 -artifact_prefix="$work/crashes/$name-" \
       "${regressions[@]}" >>"$log" 2>&1; then
    echo "FAIL $name (regression inputs): see $log"
    return 1
  fi
  echo "ok   $name $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | head -1 | awk '{print $2}') runs"
}
export -f run_one
export manifest work seconds

echo "== fuzzing ${#selected[@]} targets, ${seconds} s each, ${jobs} at once"
if printf '%s\n' "${selected[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}; then
  echo "== fuzzing found nothing"
else
  echo "== fuzzing failed; inputs that crashed are in $work/crashes/" >&2
  exit 1
fi
