#!/usr/bin/env bash
# The program-level fleet benchmark: N simulated TAVO cameras, each in a
# network namespace of its own, bridged in a "lan" namespace with the
# program's namespace; the real program runs there (under Xvfb when it is
# installed, offscreen otherwise) with a measuring user that times the
# connection of the whole fleet and of mass re-addressings, and reads the
# program's memory and idle CPU (fleet_program_bench). The cameras move to the
# address a set-network request gives them, as cameras do. Everything made
# here is removed on exit (Ctrl-C included); addresses are in 198.18.0.0/16.
#
#   sudo bench/fleet_program/run_fleet_program.sh BUILD_DIR [CAMERAS] [ROUNDS] [IDLE_S]
#
# CAMERAS 1..512 (default 256), ROUNDS 1..9 (default 3), IDLE_S 1..600
# (default 10). Each re-addressing applies one address plan per 128 cameras
# (a plan has room for at most 254 addresses), Apply after Apply.
# Exit status: the benchmark's; 2 for bad arguments; 77 when not root.
set -euo pipefail

if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[[ $# -ge 1 && $# -le 4 ]] || {
  echo "run_fleet_program: usage: run_fleet_program.sh BUILD_DIR [CAMERAS] [ROUNDS] [IDLE_S]" >&2
  exit 2
}
BUILD_DIR=$1
CAMERAS=${2:-256}
ROUNDS=${3:-3}
IDLE_S=${4:-10}
number_in() { # VALUE LOW HIGH
  [[ $1 =~ ^[0-9]+$ ]] && ((10#$1 >= $2 && 10#$1 <= $3))
}
number_in "$CAMERAS" 1 512 || { echo "run_fleet_program: CAMERAS must be 1..512, not '$CAMERAS'" >&2; exit 2; }
number_in "$ROUNDS" 1 9 || { echo "run_fleet_program: ROUNDS must be 1..9, not '$ROUNDS'" >&2; exit 2; }
number_in "$IDLE_S" 1 600 || { echo "run_fleet_program: IDLE_S must be 1..600, not '$IDLE_S'" >&2; exit 2; }
CAMERAS=$((10#$CAMERAS))
BENCH=$BUILD_DIR/bench/fleet_program/fleet_program_bench
FAKE_CAMERA=$BUILD_DIR/tests/support/fake_camera/fake_camera
for program in "$BENCH" "$FAKE_CAMERA"; do
  [[ -x $program ]] || { echo "run_fleet_program: $program not built" >&2; exit 2; }
done
# 77: cannot run here.
[[ $(id -u) -eq 0 ]] || { echo "run_fleet_program: needs root to make network namespaces" >&2; exit 77; }

NS_PREFIX=quillet-fleet-$$
NS_CLIENT=$NS_PREFIX-client
NS_LAN=$NS_PREFIX-lan
NAMESPACES=()
PIDS=()
WORK=$(mktemp -d /tmp/ipcquillet-fleet.XXXXXX)
chmod 0700 "$WORK"

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Camera n (0-based) starts at 198.18.(1 + n/128).(1 + n%128); the plans of
# the benchmark take 198.18.11.1 on, all within the /16.
camera_address() { echo "198.18.$((1 + $1 / 128)).$((1 + $1 % 128))"; }

add_host() { # NS PORT ADDRESS
  local ns=$1 port=$2 address=$3
  ip netns add "$ns"
  NAMESPACES+=("$ns")
  ip link add qfleet0 netns "$ns" type veth peer name "$port" netns "$NS_LAN"
  # Without a default route 255.255.255.255 and multicast have no way out.
  ip -n "$ns" -batch - <<IP
addr add $address/16 dev qfleet0
link set lo up
link set qfleet0 up
route add default dev qfleet0
IP
  ip -n "$NS_LAN" -batch - <<IP
link set $port master qbr
link set $port up
IP
}

started=$SECONDS
echo "== network: bridge in $NS_LAN, the program at 198.18.0.1, $CAMERAS cameras from 198.18.1.1"
ip netns add "$NS_LAN"
NAMESPACES+=("$NS_LAN")
ip -n "$NS_LAN" link set lo up
ip -n "$NS_LAN" link add qbr type bridge mcast_snooping 0
ip -n "$NS_LAN" link set qbr up
add_host "$NS_CLIENT" pclient 198.18.0.1
for ((n = 0; n < CAMERAS; ++n)); do add_host "$NS_PREFIX-c$n" "pc$n" "$(camera_address "$n")"; done

# One password for the cameras and the program, made for this run: to the
# cameras in the environment, to the program in its credentials file (0600).
PASSWORD=fleet-$$-$RANDOM$RANDOM
APP=$WORK/app
mkdir -p "$APP/config" "$WORK/home"
chmod 0700 "$APP" "$WORK/home"
cat >"$APP/config/setup.ini" <<INI
[Setup]
Language=en_us
AutoSearch=1
EnableBCSearch=1
INI
(umask 077 && cat >"$APP/config/credentials.ini" <<INI
[Credentials]
BuiltInDeviceUser=admin
BuiltInDevicePassword=$PASSWORD
DefaultDeviceUser=admin
DefaultDevicePassword=$PASSWORD
INI
)
export FAKE_CAMERA_PASSWORD=$PASSWORD
for ((n = 0; n < CAMERAS; ++n)); do
  ip netns exec "$NS_PREFIX-c$n" "$FAKE_CAMERA" --serial "$(printf 'QFLEET%06d' "$n")" --interface qfleet0 \
    --tcp-address "$(camera_address "$n")" --user admin --seconds 3600 --adopt-address \
    >"$WORK/cam$n.out" 2>&1 &
  PIDS+=($!)
done
unset FAKE_CAMERA_PASSWORD
sleep 1
echo "== $CAMERAS cameras up, $((SECONDS - started)) s to make the fleet; load average $(cut -d' ' -f1-3 /proc/loadavg)"

run_env=(env PANEWORKS_APP_PATH="$APP" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
  XDG_CACHE_HOME="$WORK/home/.cache")
if command -v Xvfb >/dev/null; then
  # In the program's namespace, listening on no TCP port; Xvfb writes the
  # display number it picked to fd 3.
  ip netns exec "$NS_CLIENT" Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp \
    3>"$WORK/display" >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do
    [[ -s $WORK/display ]] && break
    sleep 0.1
  done
  [[ -s $WORK/display ]] || { echo "run_fleet_program: Xvfb did not start" >&2; exit 1; }
  run_env+=(DISPLAY=":$(tr -dc '0-9' <"$WORK/display")" QT_QPA_PLATFORM=xcb)
  echo "== the program under Xvfb"
else
  run_env+=(QT_QPA_PLATFORM=offscreen)
  echo "== the program offscreen (no Xvfb)"
fi
status=0
ip netns exec "$NS_CLIENT" "${run_env[@]}" timeout $((600 + ROUNDS * 200 + IDLE_S)) \
  "$BENCH" --cameras "$CAMERAS" --plan-base 198.18.0.0 --rounds "$ROUNDS" --batch 128 \
  --idle-seconds "$IDLE_S" || status=$?
echo "== load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs"
if [[ $status -ne 0 ]]; then
  for out in "$WORK"/cam0.out "$WORK/cam$((CAMERAS - 1)).out"; do
    echo "-- $out"
    tail -n 5 "$out"
  done
fi
exit "$status"
