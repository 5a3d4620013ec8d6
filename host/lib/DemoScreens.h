// The control codes of a host screen record: screen programs, the screen stack, help text, fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TerminalRegistry.h"

namespace vaz::host {

struct ScreenContext {
    TerminalNumbers numbers;
    std::string terminalId;
    // The sample application's login.
    std::string user = "demo";
    std::string password = "demo";
    // The program the file services' update entry serves to the terminal.
    std::string clientProgram{};
};

// Makes outside text safe to show or print: bytes outside 32..126 become '?', at most maxLength.
std::string Printable(std::string_view text, size_t maxLength);

// The control codes a screen record carries besides its display bytes. Each checks its
// arguments and throws std::invalid_argument or std::out_of_range, so that nothing the client
// would read otherwise than meant is ever sent.

// 26 nn content 31: stores content as screen program n (1..50). The content may hold neither a
// zero byte (the client's text ends there) nor 31 (which would end it early), and at most 1950
// bytes.
std::string StoreProgram(int n, std::string_view content);
// 16 nn: runs screen program n (1..50).
std::string RunProgram(int n);
// 25 'S' and 25 'R': saves the screen with its fields, and puts the last saved one back.
std::string SaveScreen();
std::string RestoreScreen();
// 26 "00", each line followed by a carriage return, 31: replaces the help text. Lines are
// printable ASCII only.
std::string HelpText(const std::vector<std::string>& lines);
// 29 and the seven bytes of an input field at (row, column) of `length` characters (1..224,
// within the row). type: '0'..'9' numeric with that many decimals, 'N' digits, 'A' or 'X' text.
std::string FieldDescriptor(int row, int column, int length, char type, bool hidden = false,
                            bool autoAdvance = false);

// The data of a print record (tagged with the terminal's PrinterNumber): a short page.
std::string DemoPrintJob(const ScreenContext& context);

} // namespace vaz::host
