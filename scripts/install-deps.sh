#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need,
# only those that are missing. Non-interactive; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git iproute2 procps
  qtbase5-dev qtbase5-private-dev qtmultimedia5-dev libqt5multimedia5-plugins libqt5svg5-dev
  libqt5sql5-sqlite libqt5opengl5-dev qttools5-dev qttools5-dev-tools
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libcurl4-openssl-dev libssl-dev openssl libpcap-dev libcjson-dev libqrencode-dev uthash-dev
  libqcustomplot-dev libzip-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth vsftpd
  clang libclang-rt-14-dev python3-cryptography
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
