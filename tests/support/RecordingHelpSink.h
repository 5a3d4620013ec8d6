// A help sink that keeps the lines it is given, for tests of the dispatcher.
#pragma once

#include <string>
#include <vector>

#include "screen/HelpSink.h"

namespace vaz::test {

class RecordingHelpSink final : public HelpSink {
public:
    void ClearHelp() override {
        lines.clear();
        ++clears;
    }
    void AppendHelpLine(const std::string& line) override { lines.push_back(line); }

    std::vector<std::string> lines;
    int clears = 0;
};

} // namespace vaz::test
