#!/usr/bin/env bash
# Demonstration of lanprobe and sdkprobe against three fake TAVO cameras and
# one fake MERC (LDRP) device, entirely inside network namespaces made here
# and removed on exit (whatever happens, Ctrl-C included). Each camera has a
# namespace of its own, so it answers from its own address and MAC; all of
# them and the client meet on a bridge in a "lan" namespace, the way cameras
# and a laptop meet on a switch. Every veth pair is created directly inside
# the namespaces, so no interface of the root namespace is touched and
# nothing leaves the machine.
#
#   sudo tools/lanprobe/demo.sh [BUILD_DIR]      (default: build)
#
# Ends with one line per step (passed/failed); the exit status is 1 when a
# step failed or found nothing.
set -euo pipefail

if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
BUILD_DIR=${1:-build}
LANPROBE=$BUILD_DIR/tools/lanprobe/lanprobe
FAKE_CAMERA=$BUILD_DIR/tests/support/fake_camera/fake_camera
FAKE_LDRP=$BUILD_DIR/tests/support/fake_ldrp/fake_ldrp_device
SDKPROBE=$BUILD_DIR/tools/sdkprobe/sdkprobe
for program in "$LANPROBE" "$FAKE_CAMERA" "$FAKE_LDRP" "$SDKPROBE"; do
  [[ -x $program ]] || { echo "demo: $program not built" >&2; exit 2; }
done
[[ $(id -u) -eq 0 ]] || { echo "demo: needs root to make network namespaces" >&2; exit 2; }

NS_PREFIX=quillet-demo-$$
NS_CLIENT=$NS_PREFIX-client
NS_LAN=$NS_PREFIX-lan
NAMESPACES=("$NS_CLIENT" "$NS_LAN")
DEVICE_PIDS=()

stop_devices() {
  for pid in "${DEVICE_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${DEVICE_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  DEVICE_PIDS=()
}

cleanup() {
  stop_devices
  # Deleting the namespaces also removes the veth pairs and the bridge.
  for ns in "${NAMESPACES[@]}"; do
    ip netns del "$ns" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_client() { ip netns exec "$NS_CLIENT" "$@"; }

# A host namespace joined to the bridge: interface qdemo0 with ADDRESS/24.
add_host() { # NS PORT ADDRESS
  local ns=$1 port=$2 address=$3
  ip netns add "$ns"
  NAMESPACES+=("$ns")
  ip link add qdemo0 netns "$ns" type veth peer name "$port" netns "$NS_LAN"
  ip -n "$ns" addr add "$address/24" dev qdemo0
  ip -n "$ns" link set lo up
  ip -n "$ns" link set qdemo0 up
  # Without a default route 255.255.255.255 and multicast have no way out.
  ip -n "$ns" route add default dev qdemo0
  ip -n "$NS_LAN" link set "$port" master qbr
  ip -n "$NS_LAN" link set "$port" up
}

echo "== network: a bridge in $NS_LAN; client 198.18.0.1, cameras 198.18.0.11-13, MERC device 198.18.0.21"
ip netns add "$NS_LAN"
ip -n "$NS_LAN" link set lo up
# Multicast snooping off: the bridge floods multicast like a plain switch.
ip -n "$NS_LAN" link add qbr type bridge mcast_snooping 0
ip -n "$NS_LAN" link set qbr up
add_host "$NS_CLIENT" pclient 198.18.0.1
for n in 1 2 3; do
  add_host "$NS_PREFIX-cam$n" "pcam$n" "198.18.0.1$n"
done
add_host "$NS_PREFIX-merc" pmerc 198.18.0.21

# One password for the cameras and the client, handed over in the
# environment: it never appears in the process list.
DEMO_PASSWORD=demo-$$-$RANDOM
export FAKE_CAMERA_PASSWORD=$DEMO_PASSWORD

echo "== three fake cameras, each in its own namespace"
for n in 1 2 3; do
  # `ip netns exec` becomes the camera process itself, so $! is its pid.
  ip netns exec "$NS_PREFIX-cam$n" "$FAKE_CAMERA" --serial "QDEMO000000$n" --interface qdemo0 \
    --tcp-address "198.18.0.1$n" --user admin --seconds 300 &
  DEVICE_PIDS+=($!)
done
unset FAKE_CAMERA_PASSWORD
echo "== one fake MERC device answering LDRP searches (UDP and raw Ethernet)"
ip netns exec "$NS_PREFIX-merc" "$FAKE_LDRP" --iface qdemo0 --udp --raw \
  --reply '{"DeviceType":"IPC","SerialNo":"QDEMOMERC001","CloudID":"CQDEMOMERC001","DeviceModel":"MC-100","DeviceName":"IPC","DHCP":0,"Address":"198.18.0.21","Submask":"255.255.255.0","GateWay":"198.18.0.254","DNS":"198.18.0.254","MAC":"02:00:00:00:00:21","SoftwareVersion":"V1.12.55","NetProtocolSet":132}' \
  >/dev/null &
DEVICE_PIDS+=($!)
sleep 1

STEP_NAMES=()
STEP_RESULTS=()
# Runs one step; its exit status decides passed or failed (the tools exit
# non-zero when they found nothing or the device refused).
step() { # NAME COMMAND...
  local name=$1 status=0
  shift
  echo
  echo "== $name"
  "$@" || status=$?
  STEP_NAMES+=("$name")
  if [[ $status -eq 0 ]]; then
    STEP_RESULTS+=(passed)
  else
    STEP_RESULTS+=("failed (exit $status)")
  fi
}

step "lanprobe search (broadcast, multicast, raw Ethernet)" \
  in_client "$LANPROBE" search --seconds 2
step "lanprobe set-osd (LAN request by broadcast)" \
  in_client "$LANPROBE" set-osd --serial QDEMO0000002 --text "Gate 2" --transport broadcast
step "lanprobe factory-mode (LAN request by raw Ethernet)" \
  in_client "$LANPROBE" factory-mode --serial QDEMO0000003 --mode 1 --transport raw
export LANPROBE_PASSWORD=$DEMO_PASSWORD
step "lanprobe connect (TCP session with log-in and keepalive)" \
  in_client "$LANPROBE" connect --ip 198.18.0.11 --user admin --seconds 3
step "lanprobe session-set-osd (a setting on the TCP session)" \
  in_client "$LANPROBE" session-set-osd --ip 198.18.0.12 --user admin \
  --json '{"Enable":true,"TextEnable":true,"Text":"Gate 2"}'
unset LANPROBE_PASSWORD
step "lanprobe ldrp-search (MERC devices by UDP and raw Ethernet)" \
  in_client "$LANPROBE" ldrp-search --iface qdemo0 --seconds 2
# The first credentials go in on standard input, never on the command line.
activate() {
  printf '{"UserName":"admin","Password":"%s"}' "$DEMO_PASSWORD" |
    in_client "$LANPROBE" ldrp-activate --iface qdemo0 --match QDEMOMERC001 --body-stdin
}
step "lanprobe ldrp-activate (first credentials, AES-encrypted)" activate
step "sdkprobe (the device SDK: one record per camera, every transport merged)" \
  in_client "$SDKPROBE" --passes 2 --wait 2000

# The devices say goodbye before the summary, not after it.
stop_devices
echo
echo "== summary"
failed=0
for i in "${!STEP_NAMES[@]}"; do
  printf '%-76s %s\n' "${STEP_NAMES[$i]}" "${STEP_RESULTS[$i]}"
  [[ ${STEP_RESULTS[$i]} == passed ]] || failed=$((failed + 1))
done
if [[ $failed -gt 0 ]]; then
  echo "demo: $failed of ${#STEP_NAMES[@]} steps failed"
  exit 1
fi
echo "demo: all ${#STEP_NAMES[@]} steps passed"
