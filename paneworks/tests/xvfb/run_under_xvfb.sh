#!/bin/sh
# Runs a widget test program on a private Xvfb display with the xcb platform;
# exits 77 (ctest: skipped) with a message when Xvfb is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run not found (apt-get install xvfb xauth)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb QUILLET_DEBUG_OUTPUT=off "$@"
