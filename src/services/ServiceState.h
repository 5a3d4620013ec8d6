// The services' part of the terminal state: printing, reports and transfers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vaz {

struct PrintState {
    uint8_t PrintDocOpen = 0;
};

struct ReportState {
    std::vector<std::string> ReportVarNames;
    std::vector<std::string> ReportVarValues;
};

struct TransferState {
    std::atomic<bool> CancelRequested{false};
};

} // namespace vaz
