#pragma once

class StartupError;

// The two boxes of a start-up that failed: the start-up's message, then its reason alone, each
// telling the failure in the words the screens use for it; what those words leave out (the
// engine's own) goes to the error log.
void showStartupFailure(const StartupError& failure);
