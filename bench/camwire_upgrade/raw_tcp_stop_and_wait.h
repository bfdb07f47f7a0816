#pragma once
// The floor a stop-and-wait upload can reach on this machine: a plain TCP
// connection on loopback where the sender writes a chunk and waits for a
// small reply before the next one, with no protocol, no library threads.
#include <cstddef>

namespace bench
{

// Seconds for `count` chunks of `chunkBytes` each, every one answered by a
// 16-byte reply; negative when the loopback connection could not be made.
double rawTcpStopAndWait(std::size_t chunkBytes, int count);

} // namespace bench
