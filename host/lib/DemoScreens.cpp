// The demo host's screens, as display bytes for a kind-1 record behind the terminal's number.
#include "DemoScreens.h"

#include <stdexcept>

#include "DisplayStream.h"

namespace vaz::host {

std::string Printable(std::string_view text, size_t maxLength) {
    std::string out;
    for (const char c : text.substr(0, maxLength))
        out += (c >= 32 && c <= 126) ? c : '?';
    return out;
}

std::string FirstScreen(const ScreenContext& context) {
    DisplayStream screen;
    screen.Clear()
        .Box(1, 2, 2, 75, '7', '1') // white on blue, rows 1-3
        .TextAt(2, 18, "KRN  -  Servidor de demonstracao  (krn-host)")
        .TextAt(5, 4, "Este e o servidor de demonstracao krn-host. Ele identificou o terminal,")
        .TextAt(6, 4, "atribuiu os numeros de terminal e de impressora e enviou esta tela.")
        .Box(8, 4, 4, 50, '0', '7') // black on white, rows 8-12
        .TextAt(9, 6, "Terminal ........: " + context.numbers.terminal)
        .TextAt(10, 6, "Impressora ......: " + context.numbers.printer)
        .TextAt(11, 6, "Identificacao ...: " + Printable(context.terminalId, 15))
        .TextAt(14, 4,
                "A cada " + std::to_string(context.keepAliveInterval.count()) +
                    " s o servidor envia um keep-alive; o terminal responde")
        .TextAt(15, 4, "com o numero da sua impressora.");
    if (context.lastReply)
        screen.TextAt(17, 4, "Ultima transmissao: ").Text(Printable(*context.lastReply, 52));
    screen
        .Box(22, 0, 0, 79, '0', '6') // black on yellow, the whole of row 22
        .TextAt(22, 2, "krn-host  127.0.0.1  -  sessao de demonstracao");
    return screen.Bytes();
}

namespace {

constexpr char kProgramStart = 26;
constexpr char kProgramEnd = 31;
constexpr char kProgramRun = 16;
constexpr char kScreenStack = 25;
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
    return std::string(1, kProgramStart) + TwoDigits(n, 1) + std::string(content) + kProgramEnd;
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
    return text + kProgramEnd;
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

std::string DemoForm() {
    DisplayStream top;
    top.Clear()
        .Box(0, 0, 0, 79, '7', '1')
        .TextAt(0, 2, "KRN - demonstracao: programa de tela 1, guardado no terminal")
        .TextAt(2, 2, "As oito cores:");
    const char* names[] = {"preto", "azul", "verde", "ciano", "vermelho", "magenta", "amarelo", "branco"};
    for (int c = 0; c < 8; ++c) {
        const char back = char('0' + c);
        const char fore = (c == 3 || c == 6 || c == 7) ? '0' : '7'; // dark text on the light colours
        top.Box(3, 1 + c * 10, 1, 8, fore, back).TextAt(4, 2 + c * 10, names[c]);
    }
    top.Box(7, 4, 6, 71, '0', '3')
        .TextAt(8, 6, "Uma caixa: esta area foi pintada com ESC C. O campo abaixo e criado")
        .TextAt(9, 6, "pelo programa; o que for digitado nele volta ao servidor.")
        .TextAt(11, 6, "Mensagem:");
    DisplayStream bottom;
    bottom.TextAt(18, 2, "ESC ou + transmite a tela; ALT+H mostra o help enviado pelo servidor.")
        .Box(22, 0, 0, 79, '0', '6')
        .TextAt(22, 2, "krn-host - demonstracao de programas, pilha de telas, help e impressao");
    return top.Bytes() + FieldDescriptor(11, 16, 30, 'X') + bottom.Bytes();
}

std::string DemoPopUp() {
    DisplayStream box;
    box.Box(9, 20, 6, 40, '0', '6')
        .TextAt(10, 22, "Janela sobre a tela salva (25 S).")
        .TextAt(11, 22, "A proxima transmissao a restaura")
        .TextAt(12, 22, "(25 R), com o campo e o seu valor.")
        .TextAt(14, 22, "Transmita (ESC ou +): ");
    return box.Bytes() + FieldDescriptor(14, 44, 2, 'X');
}

std::string DemoStart() {
    DisplayStream prompt;
    prompt.TextAt(19, 4, "Transmita (ESC ou +) para comecar a demonstracao:");
    return prompt.Bytes() + FieldDescriptor(19, 55, 2, 'X');
}

std::vector<std::string> DemoHelpLines() {
    return {"Servidor de demonstracao krn-host",
            "",
            "ESC ou +   transmite a tela ao servidor",
            "Enter      passa ao campo seguinte",
            "ALT+H      mostra este help; Enter o fecha",
            "",
            "Passos: 1. o programa 1 desenha o formulario; 2. o servidor o",
            "executa de novo, salva a tela e mostra uma janela; 3. a tela",
            "salva volta. A primeira transmissao envia tambem uma impressao."};
}

std::string DemoSetup() {
    return HelpText(DemoHelpLines()) + StoreProgram(kFormProgram, DemoForm()) +
           StoreProgram(kPopUpProgram, DemoPopUp()) + StoreProgram(kStartProgram, DemoStart()) +
           RunProgram(kStartProgram);
}

std::string DemoStep(int n, const std::string& lastReply) {
    DisplayStream reply;
    reply.TextAt(15, 2, "Ultima transmissao: ").Text(Printable(lastReply, 56));
    switch (n % 3) {
    case 0:
        return "\f" + RunProgram(kFormProgram) + reply.Bytes();
    case 1: {
        DisplayStream again;
        again.TextAt(16, 2, "O programa 1 executado outra vez; a tela foi salva.");
        return "\f" + RunProgram(kFormProgram) + reply.Bytes() + again.Bytes() + SaveScreen() +
               RunProgram(kPopUpProgram);
    }
    default: {
        DisplayStream restored;
        restored.TextAt(16, 2, "Tela restaurada da pilha, com o campo como estava.      ");
        return "\f" + RestoreScreen() + restored.Bytes();
    }
    }
}

std::string DemoPrintJob(const ScreenContext& context) {
    return "krn-host - pagina de demonstracao\r\n\r\nTerminal " + context.numbers.terminal + ", impressora " +
           context.numbers.printer + "\r\nIdentificacao " + Printable(context.terminalId, 15) + "\r\n\f";
}

} // namespace vaz::host
