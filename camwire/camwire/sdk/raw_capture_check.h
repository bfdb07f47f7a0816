#ifndef CAMWIRE_RAW_CAPTURE_CHECK_H
#define CAMWIRE_RAW_CAPTURE_CHECK_H

// Whether this process may capture and send raw Ethernet frames, the
// precondition of the raw-Ethernet search transports. Runs no command and
// sends nothing.

namespace camwire
{

bool rawCaptureUsable();

} // namespace camwire

#endif
