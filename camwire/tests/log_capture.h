#pragma once
// Collects camwire's log lines during a test.
#include "../../tests/support/log_tap/log_tap_capture.h"
#include "camwire_log.h"

using LogCapture = quillet::test::LogTapCapture<camwire::LogLevel, &camwire::setLogTap>;
