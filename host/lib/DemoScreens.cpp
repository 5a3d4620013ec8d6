// The demo host's screens, as display bytes for a kind-1 record behind the terminal's number.
#include "DemoScreens.h"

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

} // namespace vaz::host
