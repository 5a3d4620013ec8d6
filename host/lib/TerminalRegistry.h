// Hands out terminal and printer numbers, one pair per distinct TerminalId, shared by sessions.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vaz::host {

struct TerminalNumbers {
    std::string terminal; // three digits, "001" up
    std::string printer;  // three digits, from the configured first printer number up
};

// The n-th distinct TerminalId (counting from 0) gets terminal n + 1 and printer first + n; a
// TerminalId seen before gets its numbers again. Safe to call from several sessions at once.
class TerminalRegistry {
public:
    // The first printer number must lie in 2..999. It may not be 1: terminal 001 would then get
    // printer 001, and the client takes a record tagged with its printer number for print data,
    // so every screen sent to that terminal would go to its printer instead.
    explicit TerminalRegistry(int firstPrinter = 501);

    // Nothing once the three-digit numbers have run out.
    std::optional<TerminalNumbers> Assign(const std::string& terminalId);

private:
    int firstPrinter_;
    std::mutex mutex_;
    std::map<std::string, TerminalNumbers> assigned_;
};

} // namespace vaz::host
