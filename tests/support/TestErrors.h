#pragma once
#include "platform/base/AppError.h"
#include <QString>
#include <functional>

// The message of the AppError that work raises, or "(no error)".
inline QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return "(no error)";
}
