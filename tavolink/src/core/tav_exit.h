#pragma once
// tavolink at the end of the process. Session threads are detached and the
// LAN service's threads run until stopped; at exit they would call into the
// program while its statics (logger, Qt) are destroyed. Once armed, a hook
// that runs before static destruction stops the LAN service (joining its
// threads) and closes the gate through which session threads call back,
// waiting for the calls in progress.
//
// tav_exit_arm: called by TAVO_Init and TAVO_StartLanService on the caller's
// thread. The gate: called by session threads around every callback.

void tav_exit_arm();

// True when the session thread may call into the program; every true answer
// is paired with tav_callback_leave.
bool tav_callback_enter();
void tav_callback_leave();
