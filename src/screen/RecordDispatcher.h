// Classifies each host record (refusal, numbers, print data, commands, screen data) and handles it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/TerminalState.h"

namespace vaz {

class DisplayInterpreter;
class FrontEnd;

// The operations of other layers that handling a record may need.
struct DispatcherHooks {
    std::function<void()> Desconecta;       // ends the connection
    std::function<std::string()> SerialNum; // the TerminalId, formed afresh
};

class RecordDispatcher {
public:
    RecordDispatcher(TerminalState& state, FrontEnd& frontEnd, DisplayInterpreter& display,
                     DispatcherHooks hooks);

    // Handles one record completely. The record lies in a zero-filled record buffer (at least
    // ten bytes, always zero-terminated): byte 0 is the frame's kind, bytes 1-3 the tag, the data
    // from byte 4.
    void TrataRegistro(const uint8_t* record);

    // The command code (0 = none) of the two bytes at the start of data.
    static int Ver_comando(const uint8_t* data);

private:
    void Refused();
    void AssignNumbers(const uint8_t* record);
    void ScreenData(const uint8_t* data);

    TerminalState& state_;
    FrontEnd& frontEnd_;
    DisplayInterpreter& display_;
    DispatcherHooks hooks_;
};

// The text of status panel 3 for the numbers the host assigned.
std::string NumbersPanelText(const std::string& terminal, const std::string& printer);

} // namespace vaz
