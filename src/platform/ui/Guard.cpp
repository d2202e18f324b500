/*
 * Keeps exceptions from escaping into callers that cannot handle them. guard() runs an action and
 * says whether it finished; failures go to reportError(), which passes them to the one installed
 * handler, by default an error message. db::Abort is dropped silently on either path.
 */
#include "platform/ui/Guard.h"

#include <QString>
#include <QtGlobal>
#include <stdexcept>

#include "platform/db/Errors.h"
#include "platform/ui/Interaction.h"

namespace ui {

namespace {

void showAsErrorMessage(const std::exception& error) {
    interaction().message(nullptr, MessageIcon::Error, QString::fromUtf8(error.what()), Buttons::Ok);
}

ErrorHandler& installedHandler() {
    // Built on first use, so it is ready whenever it is first asked for.
    static ErrorHandler handler = showAsErrorMessage;
    return handler;
}

}  // namespace

void setErrorHandler(ErrorHandler handler) {
    // An empty handler restores the default, so there is always one to call.
    installedHandler() = handler ? std::move(handler) : ErrorHandler(showAsErrorMessage);
}

const ErrorHandler& errorHandler() { return installedHandler(); }

void reportError(const std::exception& error) noexcept {
    if (dynamic_cast<const db::Abort*>(&error)) return;
    try {
        // A copy: the handler may replace itself while it runs.
        const ErrorHandler handler = installedHandler();
        handler(error);
    } catch (const db::Abort&) {
    } catch (const std::exception& nested) {
        // The error window itself failed; there is nobody left to tell but the console.
        qWarning("Error while reporting an error: %s", nested.what());
    } catch (...) {
        qWarning("Unknown error while reporting an error");
    }
}

bool guard(const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (const db::Abort&) {
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        // Handlers take a std::exception, so anything else thrown is replaced by one.
        reportError(std::runtime_error("Erro desconhecido."));
    }
    return false;
}

}  // namespace ui
