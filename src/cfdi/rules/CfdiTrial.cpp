#include "cfdi/rules/CfdiTrial.h"

namespace cfditrial {

namespace {
thread_local bool trialRunning = false;
}

bool running() { return trialRunning; }

Scope::Scope() : outer_(trialRunning) { trialRunning = true; }

Scope::~Scope() { trialRunning = outer_; }

}  // namespace cfditrial
