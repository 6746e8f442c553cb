/*
 * Words a failed start-up for the user, preferring the text of the underlying cause to the
 * failure's own reason.
 */
#include "core/ui/StartupFailure.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"

void showStartupFailure(const StartupError& failure)
{
    QString reason = failure.reason();
    if (failure.cause()) {
        // The stored exception can be read only by rethrowing it.
        try {
            std::rethrow_exception(failure.cause());
        } catch (const std::exception& cause) {
            reason = ui::failureText(cause, nullptr);
        }
    }
    ui::error(StartupError::kPrefix + reason);
    ui::error(reason);
}
