#include "platform/base/ProgramEnd.h"
#include <cstdlib>

namespace program {
namespace {
std::function<void(int)>& handler()
{
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void end(int status)
{
    if (handler())
        handler()(status);
    else
        std::exit(status);
}

void setEndHandler(std::function<void(int)> h) { handler() = std::move(h); }

}  // namespace program
