// Where the host's help text goes: the help window's memo, or a recorder in tests.
#pragma once

#include <string>

namespace vaz {

// The dispatcher collects the help text the host sends (screen program 0) and hands it over one
// line at a time. Lines are code page 1252 bytes without the carriage return; converting them
// for display is the window's business. Main thread only.
class HelpSink {
public:
    virtual ~HelpSink() = default;

    // Empties the help text (the host restarts it).
    virtual void ClearHelp() = 0;

    // Adds one line at the end of the help text.
    virtual void AppendHelpLine(const std::string& line) = 0;
};

} // namespace vaz
