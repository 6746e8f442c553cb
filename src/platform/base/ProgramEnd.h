#pragma once
#include <functional>

// Ending the program at once, as the start-up, the login and the lock screens do.
// Tests put a handler of their own in place of the real exit.
namespace program {

void end(int status);
void setEndHandler(std::function<void(int)> handler);  // empty: exit the process

}  // namespace program
