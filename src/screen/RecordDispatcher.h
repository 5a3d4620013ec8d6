// Classifies each host record (refusal, numbers, print data, commands, screen data) and handles it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/LinkState.h"
#include "screen/ScreenPrograms.h"
#include "screen/ScreenState.h"
#include "station/StationState.h"

namespace vaz {

class DisplayInterpreter;
class FieldLayer;
class FrontEnd;
class HelpSink;
class Transmitter;

// The host's commands: ESC and a command byte at the start of a record's data. The values are the
// command codes; a command's code is its command byte less 21 (ESC 22 is command 1), and byte 28
// is no command, so there is no code 7.
enum class HostCommand : uint8_t {
    None = 0,
    Recebe_programa = 1, // ESC 22: program update
    LocalCommand = 2,    // ESC 23: run a local command
    ReportStart = 3,     // ESC 24: start of a text report
    ReportData = 4,      // ESC 25: text report data
    ReportEnd = 5,       // ESC 26: end of a text report
    FormattedReport = 6, // ESC 27: formatted report
    Cmd_RX_arquivo = 8,  // ESC 29: a file from the host
    Cmd_TX_arquivo = 9,  // ESC 30: a file to the host
};

// The operations of other layers that handling a record may need. An empty hook does nothing,
// so a feature that is not there yet leaves its records without effect.
//
// Data pointers point into the record and end at its first zero byte. When the record ends
// before the place a hook's data starts, the hook gets the terminating zero (empty data).
struct DispatcherHooks {
    std::function<void()> Desconecta{};       // ends the connection
    std::function<std::string()> SerialNum{}; // the TerminalId, formed afresh

    // A record tagged with the PrinterNumber: data is the record from byte 4, the bytes to print.
    // The hook does the whole print step (end-of-document timer, document, write, acknowledgement).
    std::function<void(const uint8_t* data)> PrintData{};

    // The host's commands (ESC and a code byte at bytes 4-5), one hook each.
    std::function<void(const uint8_t* fields)> Recebe_programa{};   // 27 22: program update, from byte 6
    std::function<void(const uint8_t* commandLine)> LocalCommand{}; // 27 23: from byte 7
    std::function<void()> ReportStart{};                            // 27 24: start capturing a text report
    std::function<void(const uint8_t* data)> ReportData{};          // 27 25: text report data, from byte 6
    std::function<void()> ReportEnd{};                              // 27 26: show the report viewer
    std::function<void(const uint8_t* options)> FormattedReport{};  // 27 27: options at 6-7, fields from 8
    // 27 29 and 27 30: the command word (byte 4) on; their fields start four bytes further, unless
    // the data ends before that.
    std::function<void(const uint8_t* command)> Cmd_RX_arquivo{};
    std::function<void(const uint8_t* command)> Cmd_TX_arquivo{};
};

// The parts of the terminal state the dispatcher works on: its own, the link's numbers, the
// start-up login, and what the screen programs act on.
struct DispatcherParts {
    LinkState& link;
    const StartupState& startup;
    DispatchState& dispatch;
    ProgramState& programs;
    FieldState& fields;
    ScreenModel& screen;
};

// The dispatcher's state (RecordState, ProgramNumber, WritePosition, HelpLine, LoginAnswered) lives
// in DispatchState and persists across records, so a sequence may begin in one record
// and go on in the next.
class RecordDispatcher {
public:
    RecordDispatcher(DispatcherParts state, FrontEnd& frontEnd, DisplayInterpreter& display,
                     FieldLayer& fields, Transmitter& transmitter, DispatcherHooks hooks);

    // Handles one record completely. The record lies in a zero-filled record buffer (at least
    // ten bytes, always zero-terminated): byte 0 is the frame's kind, bytes 1-3 the tag, the data
    // from byte 4 up to the next zero byte. The kind is not examined, but a zero kind leaves a
    // screen record without data (the record read as a string ends there).
    void TrataRegistro(const uint8_t* record);

    // The command named by the two bytes at the start of data (None when they name none).
    static HostCommand Ver_comando(const uint8_t* data);

    // True when text occurs in the zero-terminated record; an empty text is never found.
    static bool Procura_str(const uint8_t* record, const std::string& text);

    // Where the help text goes; nullptr (the default) drops the lines.
    void SetHelpSink(HelpSink* sink) { help_ = sink; }

    // Hooks a later layer adds after construction.
    DispatcherHooks& Hooks() { return hooks_; }

    ScreenPrograms& Programs() { return programs_; }

private:
    void Refused();
    void AssignNumbers(const uint8_t* record);
    void Command(HostCommand command, const uint8_t* record);
    // The auto-login examination; true when the record is to be interpreted.
    bool AutoLoginPasses(const uint8_t* record);
    void ScreenData(const uint8_t* data);
    // One byte through the control-code layer; returns how many bytes it consumed, or 0 when the
    // handling of the record must end here.
    size_t ControlCode(const uint8_t* p);
    // RecordStep::ProgramBytes: a byte of a program or of the help text.
    void ProgramByte(uint8_t byte);
    // A two-digit number at p (one digit when the record ends after it); -1 when not a number.
    static int Number(const uint8_t* p, size_t& used);
    void NumberError(const uint8_t* p);
    void AfterRecord();

    DispatcherParts state_;
    FrontEnd& frontEnd_;
    DisplayInterpreter& display_;
    FieldLayer& fields_;
    Transmitter& transmitter_;
    DispatcherHooks hooks_;
    ScreenPrograms programs_;
    HelpSink* help_ = nullptr;
};

// Help lines longer than this are cut: a host that never sends a carriage return must not make
// the help line grow without end.
inline constexpr size_t kMaxHelpLine = 4096;

} // namespace vaz
