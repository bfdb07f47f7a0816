#!/usr/bin/env bash
# Demonstration of lanprobe against three fake cameras, entirely inside two
# network namespaces made here and removed on exit (whatever happens). The
# namespaces are joined by a veth pair created directly inside them, so no
# interface of the root namespace is touched and nothing leaves the machine.
#
#   sudo tools/lanprobe/demo.sh [BUILD_DIR]      (default: build)
set -euo pipefail

BUILD_DIR=${1:-build}
LANPROBE=$BUILD_DIR/tools/lanprobe/lanprobe
FAKE_CAMERA=$BUILD_DIR/tests/support/fake_camera/fake_camera
for program in "$LANPROBE" "$FAKE_CAMERA"; do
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
echo "== done"
