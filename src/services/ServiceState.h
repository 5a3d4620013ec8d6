// The services' part of the terminal state: printing, reports and transfers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "services/ReportTable.h"

namespace vaz {

struct PrintState {
    uint8_t PrintDocOpen = 0;
};

// The formatted report's data: the variables (names in upper case, values as the host sent
// them, both code page 1252) and the table, rebuilt by each import and kept until the next.
struct ReportState {
    std::vector<std::string> ReportVarNames;
    std::vector<std::string> ReportVarValues;
    ReportTable ClientDataSet;
};

struct TransferState {
    std::atomic<bool> CancelRequested{false};
};

} // namespace vaz
