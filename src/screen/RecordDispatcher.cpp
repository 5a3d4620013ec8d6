// Host record handling: classification, commands, auto-login, and the control codes of screen data.
#include "screen/RecordDispatcher.h"

#include <cstring>

#include "base/ControlBytes.h"
#include "base/Cp1252.h"
#include "base/FrontEnd.h"
#include "link/Transmitter.h"
#include "screen/BufferOps.h"
#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/HelpSink.h"
#include "screen/ScreenFlush.h"

namespace vaz {
namespace {

const char* const kHelpHint = "Para HELP tecle ALT+H";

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

// The record from byte offset on, or its terminating zero when it ends before offset: a hook
// must never see bytes that lie behind the record's end. The kind byte is not part of that
// test: a command of kind 0 has its data like any other.
const uint8_t* From(const uint8_t* record, size_t offset) {
    for (size_t i = 1; i < offset; ++i)
        if (record[i] == 0) return record + i;
    return record + offset;
}

bool IsDigit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// A byte for a message: control bytes in the #NN notation, the rest as the character it is.
std::string Shown(uint8_t byte) {
    if (byte < 32) return "#" + std::to_string(byte);
    return Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
}

template <typename F, typename... Args> void Call(const F& hook, Args... args) {
    if (hook) hook(args...);
}

} // namespace

RecordDispatcher::RecordDispatcher(DispatcherParts state, FrontEnd& frontEnd, DisplayInterpreter& display,
                                   FieldLayer& fields, Transmitter& transmitter, DispatcherHooks hooks)
    : state_(state), frontEnd_(frontEnd), display_(display), fields_(fields), transmitter_(transmitter),
      hooks_(std::move(hooks)), programs_(ProgramParts{state.programs, state.screen, state.fields, state.link.LinkUp}, display, fields, frontEnd) {}

HostCommand RecordDispatcher::Ver_comando(const uint8_t* data) {
    constexpr uint8_t kFirstCommandByte = 22;
    constexpr uint8_t kLastCommandByte = 30;
    constexpr uint8_t kNotACommandByte = 28; // there is no command 7
    const uint8_t byte = data[1];
    if (data[0] != kEscape || byte < kFirstCommandByte || byte > kLastCommandByte || byte == kNotACommandByte)
        return HostCommand::None;
    return static_cast<HostCommand>(byte - (kFirstCommandByte - 1));
}

bool RecordDispatcher::Procura_str(const uint8_t* record, const std::string& text) {
    if (text.empty()) return false;
    const char* haystack = reinterpret_cast<const char*>(record);
    return std::strstr(haystack, text.c_str()) != nullptr;
}

void RecordDispatcher::TrataRegistro(const uint8_t* record) {
    // The kind byte is not examined: a record of any kind is classified by its tag. A zero there
    // only ends the record as a string, so the login search and the screen data, which read the
    // record up to its first zero byte, find nothing in it.
    const std::string tag = TagOf(record);
    if (tag == "###") return Refused();
    if (tag == "***") return AssignNumbers(record);
    const uint8_t* data = record + (tag.size() == 3 ? 4 : 1 + tag.size());
    if (tag.size() == 3 && tag == state_.link.PrinterNumber()) return Call(hooks_.PrintData, data);
    if (const HostCommand command = Ver_comando(data); command != HostCommand::None)
        return Command(command, record);
    if (!AutoLoginPasses(record)) return;
    ScreenData(record[0] == 0 ? record : data);
}

void RecordDispatcher::Refused() {
    // The connection goes first, then the user learns the code to give the administrator.
    Call(hooks_.Desconecta);
    const std::string id = hooks_.SerialNum ? hooks_.SerialNum() : std::string();
    frontEnd_.ShowBox(BoxKind::Warning,
                      "ATENÇÃO - Terminal não autorizado !!!\rSolicite autorização ao administrador\r"
                      "informando este código: " +
                          id);
}

void RecordDispatcher::AssignNumbers(const uint8_t* record) {
    // Bytes 4-6 and 7-9, each shortened by a zero byte of its own: a zero in the terminal's
    // number does not take the printer's away. A record that ends earlier gives shorter (or
    // empty) numbers: the buffer holds zeros behind it.
    std::string terminal = ThreeChars(record + 4);
    std::string printer = ThreeChars(record + 7);
    state_.link.SetNumbers(terminal, printer);
    frontEnd_.SetStatusPanel(StatusPanel::Numbers, NumbersPanelText(terminal, printer));
}

void RecordDispatcher::Command(HostCommand command, const uint8_t* record) {
    switch (command) {
    case HostCommand::Recebe_programa:
        return Call(hooks_.Recebe_programa, From(record, 6));
    case HostCommand::LocalCommand:
        return Call(hooks_.LocalCommand, From(record, 7));
    case HostCommand::ReportStart:
        return Call(hooks_.ReportStart);
    case HostCommand::ReportData:
        return Call(hooks_.ReportData, From(record, 6));
    case HostCommand::ReportEnd:
        return Call(hooks_.ReportEnd);
    case HostCommand::FormattedReport:
        return Call(hooks_.FormattedReport, From(record, 6));
    case HostCommand::Cmd_RX_arquivo:
        return Call(hooks_.Cmd_RX_arquivo, record + 4);
    case HostCommand::Cmd_TX_arquivo:
        return Call(hooks_.Cmd_TX_arquivo, record + 4);
    case HostCommand::None:
        return;
    }
}

// With a user and a password from the command line the client answers the host's login screen
// itself, once, and only when it is the first screen of the connection: a login screen later on
// means the login failed or the session went back to it, and the connection ends.
bool RecordDispatcher::AutoLoginPasses(const uint8_t* record) {
    if (state_.startup.AutoLogin == 0) return true;
    if (Procura_str(record, "... Usuario invalido ...")) {
        frontEnd_.ShowBox(BoxKind::Warning, "Usuário inválido !!!");
        Call(hooks_.Desconecta);
        return false;
    }
    if (Procura_str(record, "... Password invalida ...")) {
        frontEnd_.ShowBox(BoxKind::Warning, "Password inválida !!!");
        Call(hooks_.Desconecta);
        return false;
    }
    if (Procura_str(record, "Usuario:") && Procura_str(record, "Senha..:")) {
        if (state_.dispatch.LoginAnswered != 0) {
            Call(hooks_.Desconecta);
        } else {
            state_.dispatch.LoginAnswered = 1;
            const auto* login = reinterpret_cast<const uint8_t*>(state_.startup.LoginBuffer.data());
            // The user name, then the password: the trace never writes the password.
            const SecretRange password[] = {{8, 8}};
            transmitter_.Transmite(1, state_.link.TerminalNumber(), login, 16, password);
        }
        return false;
    }
    state_.dispatch.LoginAnswered = 1;
    return true;
}

void RecordDispatcher::ScreenData(const uint8_t* data) {
    for (const uint8_t* p = data; *p != 0;) {
        const size_t used = ControlCode(p);
        if (used == 0) return; // a number that does not convert ends the record here
        p += used;
    }
    AfterRecord();
}

// One row of the control-code table per case; the number sequences consume two bytes (one when
// the record ends after the first digit).
size_t RecordDispatcher::ControlCode(const uint8_t* p) {
    DispatchState& d = state_.dispatch;
    size_t used = 1;
    switch (d.RecordState) {
    case RecordStep::ScreenData:
        switch (*p) {
        case kProgramStart:
            d.RecordState = RecordStep::StartNumber;
            break;
        case kProgramContinue:
            d.RecordState = RecordStep::ContinueNumber;
            break;
        case kProgramRun:
            d.RecordState = RecordStep::RunNumber;
            break;
        case kScreenStack:
            d.RecordState = RecordStep::StackCode;
            break;
        default:
            display_.Display(*p);
            break; // a form feed clears the screen there
        }
        return used;
    case RecordStep::StartNumber: { // restart of the help text (0) or of a program
        const int n = Number(p, used);
        if (n < 0) {
            NumberError(p);
            return 0;
        }
        if (n == 0) {
            frontEnd_.SetStatusPanel(StatusPanel::Help, "");
            if (help_) help_->ClearHelp();
            d.HelpLine.clear();
        } else {
            BufClear(state_.programs.ScreenProgram[n - 1], kProgramSize);
        }
        d.ProgramNumber = static_cast<uint16_t>(n);
        d.WritePosition = 0;
        d.RecordState = RecordStep::ProgramBytes;
        return used;
    }
    case RecordStep::ContinueNumber: { // continuation of the help text (0) or of a program, after its present content
        const int n = Number(p, used);
        if (n < 0) {
            NumberError(p);
            return 0;
        }
        d.ProgramNumber = static_cast<uint16_t>(n);
        if (n > 0) d.WritePosition = ContentLength(state_.programs.ScreenProgram[n - 1]) % kProgramSize;
        d.RecordState = RecordStep::ProgramBytes;
        return used;
    }
    case RecordStep::RunNumber: { // run a program; program 0 names none and is ignored
        const int n = Number(p, used);
        if (n < 0) {
            NumberError(p);
            return 0;
        }
        d.RecordState = RecordStep::ScreenData;
        if (n > 0) programs_.ExecutaTela(n);
        return used;
    }
    case RecordStep::ProgramBytes:
        if (*p == kProgramEnd)
            d.RecordState = RecordStep::ScreenData;
        else
            ProgramByte(*p);
        return used;
    case RecordStep::StackCode:
        d.RecordState = RecordStep::ScreenData;
        if (*p == 'S')
            programs_.SalvaTela();
        else if (*p == 'R')
            programs_.RestauraTela();
        return used; // any other byte is dropped
    default:         // a state nobody defined is treated as idle rather than trusted
        d.RecordState = RecordStep::ScreenData;
        return ControlCode(p);
    }
}

void RecordDispatcher::ProgramByte(uint8_t byte) {
    DispatchState& d = state_.dispatch;
    if (d.ProgramNumber == 0) {
        if (byte == kCarriageReturn) {
            frontEnd_.SetStatusPanel(StatusPanel::Help, kHelpHint);
            if (help_) help_->AppendHelpLine(d.HelpLine);
            d.HelpLine.clear();
        } else if (d.HelpLine.size() < kMaxHelpLine) {
            d.HelpLine.push_back(static_cast<char>(byte));
        }
        return;
    }
    if (d.ProgramNumber > kProgramCount) d.ProgramNumber = kProgramCount;
    if (d.WritePosition >= kProgramSize) d.WritePosition = 0;
    state_.programs.ScreenProgram[d.ProgramNumber - 1][d.WritePosition] = byte;
    if (++d.WritePosition == kProgramSize) d.WritePosition = 0;
}

int RecordDispatcher::Number(const uint8_t* p, size_t& used) {
    if (!IsDigit(p[0])) return -1;
    if (p[1] == 0) {
        used = 1;
        return p[0] - '0';
    }
    if (!IsDigit(p[1])) return -1;
    used = 2;
    const int n = (p[0] - '0') * 10 + (p[1] - '0');
    return n > kProgramCount ? kProgramCount : n;
}

void RecordDispatcher::NumberError(const uint8_t* p) {
    std::string shown = Shown(p[0]);
    if (p[1] != 0) shown += Shown(p[1]);
    frontEnd_.ShowBox(BoxKind::Error, "Número de programa inválido: \"" + shown + "\" !!!");
}

// Repaint with the fields reloaded from the screen, then the focus goes back to FocusField.
void RecordDispatcher::AfterRecord() {
    Dflush('T', state_.link.LinkUp, fields_, frontEnd_);
    if (state_.fields.FieldCount > 0) fields_.FocusField(state_.programs.FocusField);
}

} // namespace vaz
