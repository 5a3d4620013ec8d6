// Hands out terminal and printer numbers, one pair per distinct TerminalId, shared by sessions.
#include "TerminalRegistry.h"

#include <cstdio>
#include <stdexcept>

namespace vaz::host {

namespace {

std::string ThreeDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

} // namespace

TerminalRegistry::TerminalRegistry(int firstPrinter) : firstPrinter_(firstPrinter) {
    if (firstPrinter < 2 || firstPrinter > 999)
        throw std::invalid_argument("first printer number must be 2..999");
}

std::optional<TerminalNumbers> TerminalRegistry::Assign(const std::string& terminalId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto known = assigned_.find(terminalId); known != assigned_.end()) return known->second;
    const int index = static_cast<int>(assigned_.size());
    const int printer = firstPrinter_ + index;
    if (index + 1 > 999 || printer > 999) return std::nullopt;
    TerminalNumbers numbers{ThreeDigits(index + 1), ThreeDigits(printer)};
    assigned_.emplace(terminalId, numbers);
    return numbers;
}

} // namespace vaz::host
