#pragma once
// Collects framesmith's log lines during a test.
#include "../../../tests/support/log_tap/log_tap_capture.h"
#include "framesmith_log.h"

using FsLogCapture = quillet::test::LogTapCapture<framesmith::LogLevel, &framesmith::setLogTap>;
