#!/usr/bin/env bash
# The program's main job: the desktop program IPCQuillet against simulated
# cameras. It installs the Debian packages that are missing, builds the
# program and the simulated devices, makes private network namespaces with
# three simulated TAVO cameras and one simulated MERC device on a bridge,
# and opens the program in the client namespace with a setup.ini that has
# AutoSearch on, so the cameras appear in the table by themselves.
#
# The simulated devices behave as cameras do: they move to the address the
# program gives them, stream an H.264 test pattern, and take a firmware
# upgrade and restart (the build makes the clips and a valid image).
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) the program opens there and
# the script waits until you close it. Without one it runs under a virtual X
# server (Xvfb) with a scripted user who goes along the installer's road: the
# table with every device connected, an address plan, an OSD text from Other
# Parameters, a firmware upgrade, a live preview, then closing the program.
# It prints one line per step and saves one screenshot per step into a
# folder it names at the end.
#
#   scripts/run.sh            the desktop program (as root; otherwise it re-runs itself with sudo)
#   scripts/run.sh --cli      the command-line demonstration of the LAN tools instead
#   scripts/run.sh --help     this text
#
# Everything the program and the simulated devices send stays inside those
# namespaces; they are removed at the end, Ctrl-C included. Needs root for
# the package installation, the namespaces and raw Ethernet. Exit status: 0
# when the program ran (and, without a display, every scripted step passed).
set -euo pipefail

usage() { sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; }

MODE=desktop
case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  --cli) MODE=cli ;;
  "") ;;
  *)
    echo "run.sh: unknown argument '$1' (see scripts/run.sh --help)" >&2
    exit 2
    ;;
esac
if [ $# -gt 1 ]; then
  echo "run.sh: unexpected argument '$2' (see scripts/run.sh --help)" >&2
  exit 2
fi

# Root first, before anything is installed or built. The display of the
# user who called us comes along.
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "run.sh: needs root (packages, network namespaces, raw Ethernet); re-running with sudo"
    exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR -- "$0" "$@"
  fi
  echo "run.sh: needs root (packages, network namespaces, raw Ethernet) and sudo is not installed;" >&2
  echo "        run it as root, e.g.: su -c '$0'" >&2
  exit 1
fi

cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build

echo "== [1/4] Debian packages (installs only what is missing; a fresh machine takes a few minutes)"
scripts/install-deps.sh

# Configured once: the build itself re-runs the configuration when a
# CMakeLists.txt changed, and configuring again on every run would remake
# the translations and relink the program each time.
configure() {
  [[ -f $build/build.ninja ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}

if [ "$MODE" = cli ]; then
  echo "== [2/3] building lanprobe, sdkprobe and the simulated devices in $build"
  configure
  cmake --build "$build" -j "$(nproc)" --target lanprobe fake_camera fake_ldrp_device sdkprobe
  echo "== [3/3] demonstration in private network namespaces"
  exec bash "$root/tools/lanprobe/demo.sh" "$build"
fi

headless=1
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  headless=0
fi
targets=(ipcquillet fake_camera fake_merc_camera fake_ldrp_device)
[ "$headless" -eq 1 ] && targets+=(ipcquillet_showcase)

echo "== [2/4] building the program and the simulated devices in $build"
configure
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

echo "== [3/4] simulated cameras in private network namespaces"
exec bash "$root/scripts/desktop-demo.sh" "$build" "$headless"
