// Host record classification: the refusal, the terminal and printer numbers, and the screen data.
#include "screen/RecordDispatcher.h"

#include "link/FrontEnd.h"
#include "screen/DisplayInterpreter.h"

namespace vaz {
namespace {

// The record's tag: bytes 1-3, shortened by a zero byte.
std::string TagOf(const uint8_t* record) {
    std::string tag;
    for (int i = 1; i <= 3 && record[i] != 0; ++i)
        tag += static_cast<char>(record[i]);
    return tag;
}

// Up to three characters from p, shortened by a zero byte.
std::string ThreeChars(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 3 && p[i] != 0; ++i)
        s += static_cast<char>(p[i]);
    return s;
}

} // namespace

std::string NumbersPanelText(const std::string& terminal, const std::string& printer) {
    return "Term: " + terminal + "   Imp: " + printer;
}

RecordDispatcher::RecordDispatcher(TerminalState& state, FrontEnd& frontEnd, DisplayInterpreter& display,
                                   DispatcherHooks hooks)
    : state_(state), frontEnd_(frontEnd), display_(display), hooks_(std::move(hooks)) {}

int RecordDispatcher::Ver_comando(const uint8_t* data) {
    if (data[0] != 27 || data[1] == 0) return 0;
    switch (data[1]) {
    case 22:
        return 1; // program update
    case 23:
        return 2; // local command
    case 24:
        return 3; // start of a text report
    case 25:
        return 4; // text report data
    case 26:
        return 5; // end of a text report
    case 27:
        return 6; // formatted report
    case 29:
        return 8; // file from the host
    case 30:
        return 9; // file to the host
    default:
        return 0;
    }
}

void RecordDispatcher::TrataRegistro(const uint8_t* record) {
    // The record is a zero-terminated string from byte 0: a zero kind byte leaves it without
    // tag or data, which makes it an empty screen record.
    if (record[0] == 0) return ScreenData(record);
    const std::string tag = TagOf(record);
    if (tag == "###") return Refused();
    if (tag == "***") return AssignNumbers(record);
    const uint8_t* data = record + (tag.size() == 3 ? 4 : 1 + tag.size());
    if (tag.size() == 3 && tag == state_.link.PrinterNumber()) {
        return; // print data: handled with the print jobs
    }
    if (Ver_comando(data) != 0) return; // host commands come with their services
    ScreenData(data);
}

void RecordDispatcher::Refused() {
    // The connection goes first, then the user learns the code to give the administrator.
    if (hooks_.Desconecta) hooks_.Desconecta();
    const std::string id = hooks_.SerialNum ? hooks_.SerialNum() : std::string();
    frontEnd_.ShowBox(BoxKind::Warning,
                      "ATENÇÃO - Terminal não autorizado !!!\rSolicite autorização ao administrador\r"
                      "informando este código: " +
                          id);
}

void RecordDispatcher::AssignNumbers(const uint8_t* record) {
    // Bytes 4-6 and 7-9, each shortened by a zero byte. The record lies in the zero-filled
    // 20005-byte record buffer, so reading up to byte 9 stays inside it.
    std::string terminal = ThreeChars(record + 4);
    std::string printer = ThreeChars(record + 7);
    state_.link.SetNumbers(terminal, printer);
    frontEnd_.SetStatusPanel(3, NumbersPanelText(terminal, printer));
}

void RecordDispatcher::ScreenData(const uint8_t* data) {
    for (const uint8_t* p = data; *p != 0; ++p)
        display_.Display(*p);
    frontEnd_.RequestRepaint();
}

} // namespace vaz
