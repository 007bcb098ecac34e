// Loopback helpers shared by the network tests.
#pragma once

namespace testsupport {

// A TCP port on 127.0.0.1 that nobody listens on right now (bound once, then released).
int freeLoopbackPort();

} // namespace testsupport
