#pragma once
// Puts the setup worker into the program's start and stop steps: it is
// handed to the command workers before they start, and at shutdown running
// upgrade and import threads get a bounded time to end. Called once from
// main, in the GUI thread, before the device worker parts are registered.
void registerSetupWorkerParts();

// The shutdown step of the upgrade and import threads: asks them to end and
// waits at most `timeoutMs`; when some are still running, logs the serial
// numbers of their devices and returns false.
bool stopTransfers(int timeoutMs);
