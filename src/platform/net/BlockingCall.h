#pragma once
#include <functional>

namespace net {

// Runs work to its end while the caller waits. On the user-interface thread the work runs
// on a thread of its own and the caller's event loop keeps turning, so timers fire and
// windows repaint, while every user action begun meanwhile (press, key, wheel, shortcut)
// is dropped, not queued. Elsewhere the work simply runs. Exceptions of the work reach the
// caller.
void runBlocking(const std::function<void()>& work);

}  // namespace net
