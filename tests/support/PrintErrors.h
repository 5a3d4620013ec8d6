// What a printing call shows the user: the text of the printing error it raised.
#pragma once

#include <functional>
#include <string>

#include "services/RAWPrinting.h"

namespace vaz::test {

// Runs `action` and returns the text of the Error it raised, "" when it raised none (what the
// general error handler would show).
template <typename Error>
std::string ErrorTextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

inline std::string PrintErrorOf(const std::function<void()>& action) {
    return ErrorTextOf<ERAWPrintError>(action);
}

inline std::string NameErrorOf(const std::function<void()>& action) {
    return ErrorTextOf<ERAWPrintErrorPrinterName>(action);
}

} // namespace vaz::test
