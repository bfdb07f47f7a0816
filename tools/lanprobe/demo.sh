#!/usr/bin/env bash
# Demonstration of lanprobe and sdkprobe against three fake TAVO cameras and
# one fake MERC (LDRP) device, entirely inside two
# network namespaces made here and removed on exit (whatever happens). The
# namespaces are joined by a veth pair created directly inside them, so no
# interface of the root namespace is touched and nothing leaves the machine.
#
#   sudo tools/lanprobe/demo.sh [BUILD_DIR]      (default: build)
set -euo pipefail

BUILD_DIR=${1:-build}
LANPROBE=$BUILD_DIR/tools/lanprobe/lanprobe
FAKE_CAMERA=$BUILD_DIR/tests/support/fake_camera/fake_camera
FAKE_LDRP=$BUILD_DIR/tests/support/fake_ldrp/fake_ldrp_device
SDKPROBE=$BUILD_DIR/tools/sdkprobe/sdkprobe
for program in "$LANPROBE" "$FAKE_CAMERA" "$FAKE_LDRP" "$SDKPROBE"; do
  [[ -x $program ]] || { echo "demo: $program not built" >&2; exit 2; }
done
[[ $(id -u) -eq 0 ]] || { echo "demo: needs root to make network namespaces" >&2; exit 2; }

NS_CLIENT=quillet-demo-client-$$
NS_CAMERAS=quillet-demo-cameras-$$
CAMERA_PIDS=()

cleanup() {
  for pid in "${CAMERA_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${CAMERA_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  # Deleting the namespaces also removes the veth pair.
  ip netns del "$NS_CLIENT" 2>/dev/null || true
  ip netns del "$NS_CAMERAS" 2>/dev/null || true
}
trap cleanup EXIT

in_client() { ip netns exec "$NS_CLIENT" "$@"; }

echo "== network: $NS_CLIENT (198.18.0.1) <-> $NS_CAMERAS (198.18.0.11-13)"
ip netns add "$NS_CLIENT"
ip netns add "$NS_CAMERAS"
ip link add qdemo0 netns "$NS_CLIENT" type veth peer name qdemo1 netns "$NS_CAMERAS"
ip -n "$NS_CLIENT" addr add 198.18.0.1/24 dev qdemo0
for host in 11 12 13; do
  ip -n "$NS_CAMERAS" addr add "198.18.0.$host/24" dev qdemo1
done
for ns in "$NS_CLIENT" "$NS_CAMERAS"; do
  ip -n "$ns" link set lo up
done
ip -n "$NS_CLIENT" link set qdemo0 up
ip -n "$NS_CAMERAS" link set qdemo1 up
# Without default routes 255.255.255.255 and multicast have no way out.
ip -n "$NS_CLIENT" route add default dev qdemo0
ip -n "$NS_CAMERAS" route add default dev qdemo1

echo "== three fake cameras"
DEMO_PASSWORD=demo-$$-$RANDOM
serial=1
for host in 11 12 13; do
  # `ip netns exec` becomes the camera process itself, so $! is its pid.
  ip netns exec "$NS_CAMERAS" "$FAKE_CAMERA" --serial "QDEMO000000$serial" --tcp-address "198.18.0.$host" \
    --user admin --password "$DEMO_PASSWORD" --seconds 120 &
  CAMERA_PIDS+=($!)
  serial=$((serial + 1))
done
echo "== one fake MERC device answering LDRP searches (UDP and raw Ethernet)"
ip netns exec "$NS_CAMERAS" "$FAKE_LDRP" --iface qdemo1 --udp --raw \
  --reply '{"DeviceType":"IPC","SerialNo":"QDEMOMERC001","CloudID":"CQDEMOMERC001","DeviceModel":"MC-100","DeviceName":"IPC","DHCP":0,"Address":"198.18.0.21","Submask":"255.255.255.0","GateWay":"198.18.0.254","DNS":"198.18.0.254","MAC":"02:00:00:00:00:21","SoftwareVersion":"V1.12.55","NetProtocolSet":132}' \
  >/dev/null &
CAMERA_PIDS+=($!)
sleep 1

echo "== lanprobe search"
in_client "$LANPROBE" search --seconds 2

echo "== lanprobe set-osd (LAN request to the camera found by broadcast)"
in_client "$LANPROBE" set-osd --serial QDEMO0000002 --text "Gate 2" --transport broadcast

echo "== lanprobe factory-mode (LAN request by raw Ethernet)"
in_client "$LANPROBE" factory-mode --serial QDEMO0000003 --mode 1 --transport raw

echo "== lanprobe connect (TCP session with log-in and keepalive)"
LANPROBE_PASSWORD=$DEMO_PASSWORD in_client "$LANPROBE" connect --ip 198.18.0.11 --user admin --seconds 3

echo "== lanprobe session-set-osd"
LANPROBE_PASSWORD=$DEMO_PASSWORD in_client "$LANPROBE" session-set-osd --ip 198.18.0.12 --user admin \
  --json '{"Enable":true,"TextEnable":true,"Text":"Gate 2"}'
echo "== lanprobe ldrp-search"
in_client "$LANPROBE" ldrp-search --iface qdemo0 --seconds 2

echo "== lanprobe ldrp-activate (first credentials, AES-encrypted, to the MERC device)"
in_client "$LANPROBE" ldrp-activate --iface qdemo0 --match QDEMOMERC001 \
  --body "{\"UserName\":\"admin\",\"Password\":\"$DEMO_PASSWORD\"}"

echo "== sdkprobe (the device SDK: every transport merged into one record per camera)"
in_client "$SDKPROBE" --passes 2 --wait 3000
echo "== done"
