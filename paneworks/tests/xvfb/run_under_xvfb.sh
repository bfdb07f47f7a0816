#!/bin/sh
# Runs a widget test program on a private Xvfb display with the xcb platform.
# Xvfb is one of the packages scripts/install-deps.sh installs: without it
# the test fails, naming what is missing.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found (Debian packages xvfb and xauth)" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb QUILLET_DEBUG_OUTPUT=off "$@"
