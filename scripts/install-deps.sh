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
  xvfb xauth vsftpd fonts-wqy-microhei fontconfig poppler-utils
  clang libclang-rt-14-dev lld python3-cryptography python3-openpyxl
  gir1.2-gst-rtsp-server-1.0 python3-gst-1.0 gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  libgl1-mesa-dri libglx-mesa0
  libxcb1-dev
)

# The toolkit's default font family maps onto the CJK font above.
install_font_alias() {
  local conf
  conf="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/paneworks/paneworks/resources/fontconfig/65-paneworks-cjk.conf"
  if [ -f "$conf" ] && ! cmp -s "$conf" /etc/fonts/conf.d/65-paneworks-cjk.conf 2>/dev/null; then
    ${SUDO:-} install -m 0644 "$conf" /etc/fonts/conf.d/65-paneworks-cjk.conf && ${SUDO:-} fc-cache -f >/dev/null 2>&1 || true
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  install_font_alias
  exit 0
fi

echo "installing ${#missing[@]} packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: installing needs root, and sudo is not installed: run this as root" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "updating the package lists"
$SUDO apt-get update -qq
# One line per package downloaded and set up, so a long install shows progress.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" |
  { grep --line-buffered -E '^(Get:[0-9]+ |Setting up )' || true; }
echo "packages installed"
install_font_alias
