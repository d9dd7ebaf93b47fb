#pragma once

namespace kl::test {

// A TCP port on 127.0.0.1 that was free a moment ago (0 when none could be
// had). Servers the tests start bind it themselves, so there is a short race
// with other programs; callers retry with a new port when the start fails.
[[nodiscard]] int FreeLoopbackPort();

// Whether something accepts TCP connections on 127.0.0.1:port right now.
[[nodiscard]] bool AcceptsOnLoopback(int port);

}  // namespace kl::test
