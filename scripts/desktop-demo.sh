#!/usr/bin/env bash
# The desktop program against three simulated TAVO cameras and one simulated
# MERC device, each in a network namespace of its own, meeting the program's
# namespace on a bridge in a "lan" namespace; all of them are made here and
# removed on exit (Ctrl-C included), so nothing leaves the machine. The
# program gets an application folder of its own with AutoSearch on and the
# cameras' account as its built-in one.
#
# The simulated devices behave as cameras do: a TAVO camera moves to the
# address a set-network request gives it (search replies and sessions), takes
# a firmware upgrade whole, burns it in steps and restarts; both kinds stream
# an H.264 test pattern (the TAVO cameras a tone too) made at build time.
#
#   sudo scripts/desktop-demo.sh BUILD_DIR HEADLESS [OUT_DIR]
#
# HEADLESS 0: the program opens on DISPLAY / WAYLAND_DISPLAY; the script ends
# when it is closed. HEADLESS 1: a virtual X server (Xvfb) in the program's
# namespace and the scripted showcase, which goes along the installer's road
# (table connected, address plan from 198.18.0.101, OSD text, firmware
# upgrade, live preview, close) with one screenshot per step into OUT_DIR
# (default: a new folder under /tmp, named at the end) and one line per step.
# Exit status: the program's, or 0 when every step passed; 77 when not root
# or without Xvfb.
set -euo pipefail

if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[[ $# -ge 2 && $# -le 3 ]] || { echo "desktop-demo: usage: desktop-demo.sh BUILD_DIR HEADLESS [OUT_DIR]" >&2; exit 2; }
BUILD_DIR=$1
HEADLESS=$2
[[ $HEADLESS == 0 || $HEADLESS == 1 ]] || { echo "desktop-demo: HEADLESS must be 0 or 1, not '$HEADLESS'" >&2; exit 2; }
PROGRAM=$BUILD_DIR/ipcquillet/ipcquillet
SHOWCASE=$BUILD_DIR/ipcquillet/ipcquillet_showcase
FAKE_CAMERA=$BUILD_DIR/tests/support/fake_camera/fake_camera
FAKE_MERC=$BUILD_DIR/tests/support/fake_camera/fake_merc_camera
FAKE_LDRP=$BUILD_DIR/tests/support/fake_ldrp/fake_ldrp_device
CLIPS=$BUILD_DIR/tests/support/fake_camera/demo-clips
FIRMWARE=$(realpath -m "$BUILD_DIR/tests/support/fake_camera/demo-firmware/QC-FAKE-4MP.rom")
needed=("$FAKE_CAMERA" "$FAKE_MERC" "$FAKE_LDRP")
if [[ $HEADLESS == 1 ]]; then needed+=("$SHOWCASE"); else needed+=("$PROGRAM"); fi
for program in "${needed[@]}"; do
  [[ -x $program ]] || { echo "desktop-demo: $program not built" >&2; exit 2; }
done
for file in "$CLIPS/pattern.264" "$CLIPS/tone.alaw" "$FIRMWARE"; do
  [[ -s $file ]] || { echo "desktop-demo: $file not made (the build makes it with ffmpeg and filegen_cli)" >&2; exit 2; }
done
# 77: cannot run here (the test runner counts it as skipped).
[[ $(id -u) -eq 0 ]] || { echo "desktop-demo: needs root to make network namespaces" >&2; exit 77; }
if [[ $HEADLESS == 1 ]]; then
  command -v Xvfb >/dev/null || { echo "desktop-demo: Xvfb is not installed (Debian package xvfb)" >&2; exit 77; }
fi

NS_PREFIX=quillet-desk-$$
NS_CLIENT=$NS_PREFIX-client
NS_LAN=$NS_PREFIX-lan
NAMESPACES=("$NS_CLIENT" "$NS_LAN")
PIDS=()
WORK=$(mktemp -d /tmp/ipcquillet-desktop.XXXXXX)
chmod 0700 "$WORK"
OUT_DIR=${3:-$WORK/screenshots}

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  # The application folder holds the demo account: only the screenshots stay.
  find "$WORK" -mindepth 1 -maxdepth 1 ! -name screenshots -exec rm -rf {} + 2>/dev/null || true
  [[ -d $WORK/screenshots ]] || rmdir "$WORK" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

add_host() { # NS PORT ADDRESS
  local ns=$1 port=$2 address=$3
  ip netns add "$ns"
  NAMESPACES+=("$ns")
  ip link add qdesk0 netns "$ns" type veth peer name "$port" netns "$NS_LAN"
  ip -n "$ns" addr add "$address/24" dev qdesk0
  ip -n "$ns" link set lo up
  ip -n "$ns" link set qdesk0 up
  # Without a default route 255.255.255.255 and multicast have no way out.
  ip -n "$ns" route add default dev qdesk0
  ip -n "$NS_LAN" link set "$port" master qbr
  ip -n "$NS_LAN" link set "$port" up
}

echo "== network: bridge in $NS_LAN; program 198.18.0.1, cameras 198.18.0.11-13, MERC device 198.18.0.21"
ip netns add "$NS_LAN"
ip -n "$NS_LAN" link set lo up
ip -n "$NS_LAN" link add qbr type bridge mcast_snooping 0
ip -n "$NS_LAN" link set qbr up
add_host "$NS_CLIENT" pclient 198.18.0.1
for n in 1 2 3; do add_host "$NS_PREFIX-cam$n" "pcam$n" "198.18.0.1$n"; done
add_host "$NS_PREFIX-merc" pmerc 198.18.0.21

# One password for the cameras and the program, made for this run; it goes
# to the cameras in the environment and to the program in its own
# credentials file (0600), which the program rewrites protected.
DEMO_PASSWORD=desk-$$-$RANDOM$RANDOM
APP=$WORK/app
JOURNALS=$WORK/journals
mkdir -p "$APP/config" "$WORK/home" "$JOURNALS"
chmod 0700 "$APP" "$WORK/home" "$JOURNALS"
cat >"$APP/config/setup.ini" <<INI
[Setup]
Language=en_us
AutoSearch=1
EnableBCSearch=1
ReconnectInterval=5
INI
(umask 077 && cat >"$APP/config/credentials.ini" <<INI
[Credentials]
BuiltInDeviceUser=admin
BuiltInDevicePassword=$DEMO_PASSWORD
DefaultDeviceUser=admin
DefaultDevicePassword=$DEMO_PASSWORD
INI
)

echo "== three simulated TAVO cameras and one simulated MERC device"
export FAKE_CAMERA_PASSWORD=$DEMO_PASSWORD
for n in 1 2 3; do
  ip netns exec "$NS_PREFIX-cam$n" "$FAKE_CAMERA" --serial "QDESK000000$n" --interface qdesk0 \
    --tcp-address "198.18.0.1$n" --user admin --seconds 900 --adopt-address \
    --clip "$CLIPS/pattern.264" --audio "$CLIPS/tone.alaw" --journal "$JOURNALS/QDESK000000$n.log" \
    >"$WORK/cam$n.out" 2>&1 &
  PIDS+=($!)
done
# The MERC device: LDRP answers from one program, sessions from the other.
ip netns exec "$NS_PREFIX-merc" "$FAKE_MERC" --tcp-address 198.18.0.21 --user admin --seconds 900 \
  --clip "$CLIPS/pattern.264" >"$WORK/merc.out" 2>&1 &
PIDS+=($!)
unset FAKE_CAMERA_PASSWORD
ip netns exec "$NS_PREFIX-merc" "$FAKE_LDRP" --iface qdesk0 --udp --raw \
  --reply '{"DeviceType":"IPC","SerialNo":"QDESKMERC001","CloudID":"CQDESKMERC001","DeviceModel":"MC-100","DeviceName":"IPC","DHCP":0,"Address":"198.18.0.21","Submask":"255.255.255.0","GateWay":"198.18.0.254","DNS":"198.18.0.254","MAC":"02:00:00:00:00:21","SoftwareVersion":"V1.12.55","NetProtocolSet":132}' \
  >/dev/null &
PIDS+=($!)
sleep 1

run_env=(env PANEWORKS_APP_PATH="$APP" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
  XDG_CACHE_HOME="$WORK/home/.cache")
status=0
if [[ $HEADLESS == 0 ]]; then
  echo "== [4/4] IPCQuillet on your display (close it to end the demonstration)"
  echo "   a valid firmware image for the TAVO cameras: $FIRMWARE"
  ip netns exec "$NS_CLIENT" "${run_env[@]}" DISPLAY="${DISPLAY:-}" XAUTHORITY="${XAUTHORITY:-}" \
    WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" "$PROGRAM" || status=$?
else
  echo "== [4/4] no display: IPCQuillet under Xvfb with a scripted user"
  # The X server lives in the program's namespace, so even its abstract
  # socket is reachable; it listens on no TCP port.
  # Xvfb picks a free display number and writes it to fd 3.
  ip netns exec "$NS_CLIENT" Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp \
    3>"$WORK/display" >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do
    [[ -s $WORK/display ]] && break
    sleep 0.1
  done
  [[ -s $WORK/display ]] || { echo "desktop-demo: Xvfb did not start" >&2; exit 1; }
  display=:$(tr -dc '0-9' <"$WORK/display")
  mkdir -p "$OUT_DIR"
  started=$SECONDS
  ip netns exec "$NS_CLIENT" "${run_env[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    timeout 180 "$SHOWCASE" --out "$OUT_DIR" --journals "$JOURNALS" --firmware "$FIRMWARE" \
    --start 198.18.0.101 --cameras 4 || status=$?
  echo "== the showcase ran $((SECONDS - started)) s (program start to program end)"
  # The last step: the program closed by itself, exit 0, no crash report.
  reports=$(find "$APP/crashdir" -type f 2>/dev/null | wc -l)
  if [[ $status -eq 0 && $reports -eq 0 ]]; then
    echo "step 6 program closed: passed (exit 0, no crash report)"
  else
    echo "step 6 program closed: failed (exit $status, $reports crash report(s))"
    [[ $status -ne 0 ]] || status=1
    for out in "$WORK"/cam*.out "$WORK/merc.out"; do
      echo "-- $out"
      tail -n 20 "$out"
    done
  fi
  echo
  echo "== $SECONDS s from the start of the demonstration to the program's end"
  if [[ $status -eq 0 ]]; then
    echo "== passed: every step"
  else
    echo "== failed (exit $status)"
  fi
  echo "== screenshots in $OUT_DIR:"
  ls -1 "$OUT_DIR"
fi
exit "$status"
