#!/usr/bin/env bash
# The program's main job. Until the desktop program exists this runs the LAN
# test programs against simulated cameras: it installs the Debian packages
# that are missing, builds the programs, and runs tools/lanprobe/demo.sh,
# which makes private network namespaces with three simulated TAVO cameras
# and one simulated MERC device, searches them, changes settings, logs in,
# activates the MERC device, and removes the namespaces at the end. Nothing it
# sends leaves those namespaces.
#
#   scripts/run.sh          as root; otherwise it re-runs itself with sudo
#   scripts/run.sh --help   this text
#
# Needs root for the package installation, the network namespaces and raw
# Ethernet. Exit status: that of the demo (0 when every step passed).
set -euo pipefail

usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; }

case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  "") ;;
  *)
    echo "run.sh: unknown argument '$1' (see scripts/run.sh --help)" >&2
    exit 2
    ;;
esac

# Root first, before anything is installed or built.
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "run.sh: needs root (packages, network namespaces, raw Ethernet); re-running with sudo"
    exec sudo -- "$0" "$@"
  fi
  echo "run.sh: needs root (packages, network namespaces, raw Ethernet) and sudo is not installed;" >&2
  echo "        run it as root, e.g.: su -c '$0'" >&2
  exit 1
fi

cd "$(dirname "$0")/.."
root=$(pwd)

echo "== [1/3] Debian packages (installs only what is missing; a fresh machine takes a few minutes)"
scripts/install-deps.sh

echo "== [2/3] building lanprobe, sdkprobe and the simulated devices in $root/build"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target lanprobe fake_camera fake_ldrp_device sdkprobe

echo "== [3/3] demonstration in private network namespaces"
exec bash "$root/tools/lanprobe/demo.sh" "$root/build"
