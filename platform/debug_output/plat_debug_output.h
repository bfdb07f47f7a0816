#pragma once
// The debug-output channel of the protocol and codec libraries: one write per
// line. The sink comes from the environment variable QUILLET_DEBUG_OUTPUT:
// "off" (default), "stderr" or "syslog". Tests install a hook to read lines.

namespace plat
{

enum class DebugSink { Off, Stderr, Syslog };

// Writes one line (a trailing newline is optional). Safe from any thread.
void debugOutput(const char *line);

using DebugOutputHook = void (*)(const char *line, void *context);

// Every line also goes to `hook` while one is set; pass nullptr to remove it.
// The hook runs on the writing thread and must not write debug output itself.
void setDebugOutputHook(DebugOutputHook hook, void *context);

// The sink in force; read once from the environment, then settable.
DebugSink debugSink();
void setDebugSink(DebugSink sink);

} // namespace plat
