#!/usr/bin/env bash
# The program's main job. Until the desktop program exists this is the LAN
# test program: it searches the LAN for cameras, logs in to one and sends it a
# setting. With no real cameras given it makes a private network namespace
# with simulated cameras behind a veth pair, and removes it at the end.
# Needs root (network namespaces, raw Ethernet).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target lanprobe fake_camera fake_ldrp_device sdkprobe

exec bash "$root/tools/lanprobe/demo.sh" "$root/build" "$@"
