// The control codes of a host screen record: screen programs, the screen stack, help text, fields.
#include "DemoScreens.h"

#include <stdexcept>

#include "DisplayStream.h"
#include "base/ControlBytes.h"

namespace vaz::host {

std::string Printable(std::string_view text, size_t maxLength) {
    std::string out;
    for (const char c : text.substr(0, maxLength))
        out += (c >= 32 && c <= 126) ? c : '?';
    return out;
}

namespace {

constexpr size_t kProgramSize = 1950;

std::string TwoDigits(int n, int low) {
    if (n < low || n > 50) throw std::out_of_range("program number outside " + std::to_string(low) + "..50");
    return {char('0' + n / 10), char('0' + n % 10)};
}

// Program text is cut at a zero byte by the client and ended by 31: neither may be inside.
void CheckProgramText(std::string_view content) {
    if (content.size() > kProgramSize) throw std::out_of_range("a program holds at most 1950 bytes");
    if (content.find('\0') != std::string_view::npos || content.find(kProgramEnd) != std::string_view::npos)
        throw std::invalid_argument("program text may hold neither 0 nor 31");
}

} // namespace

std::string StoreProgram(int n, std::string_view content) {
    CheckProgramText(content);
    return std::string(1, kProgramStart) + TwoDigits(n, 1) + std::string(content) + char(kProgramEnd);
}

std::string RunProgram(int n) {
    return std::string(1, kProgramRun) + TwoDigits(n, 1);
}

std::string SaveScreen() {
    return {kScreenStack, 'S'};
}

std::string RestoreScreen() {
    return {kScreenStack, 'R'};
}

std::string HelpText(const std::vector<std::string>& lines) {
    std::string text = std::string(1, kProgramStart) + "00";
    for (const std::string& line : lines) {
        if (Printable(line, line.size()) != line)
            throw std::invalid_argument("help lines are printable ASCII");
        text += line + '\r';
    }
    return text + char(kProgramEnd);
}

std::string FieldDescriptor(int row, int column, int length, char type, bool hidden, bool autoAdvance) {
    if (row < 0 || row >= DisplayStream::kRows || column < 0 || column >= DisplayStream::kColumns)
        throw std::out_of_range("field outside the 24 x 80 screen");
    if (length < 1 || column + length > DisplayStream::kColumns)
        throw std::out_of_range("field length outside its row");
    if (type < 32 || type > 126) throw std::invalid_argument("field type must be printable");
    // Every byte is 32 or more, so none is 0 or 31; the reserved byte carries 1.
    return {char(29), char(row + 32),     char(column + 32),       char(length + 31),
            type,     hidden ? '1' : '0', autoAdvance ? '1' : '0', char(1 + 31)};
}

std::string DemoPrintJob(const ScreenContext& context) {
    return "krn-host - pagina de demonstracao\r\n\r\nTerminal " + context.numbers.terminal + ", impressora " +
           context.numbers.printer + "\r\nIdentificacao " + Printable(context.terminalId, 15) + "\r\n\f";
}

} // namespace vaz::host
