// The sample application's screens, stored in the terminal as screen programs, with their fields.
#include "DemoPrograms.h"

#include <array>
#include <stdexcept>

#include "DemoScreens.h"
#include "DisplayStream.h"

namespace vaz::host {

namespace {

constexpr size_t kProgramSize = 1950;

DisplayStream& TitleBar(DisplayStream& s, const std::string& title) {
    return s.Clear().Box(0, 0, 0, 79, '7', '1').TextAt(0, 2, "K.R.N.  krn-host  -  " + title);
}

DisplayStream& HintBar(DisplayStream& s, const std::string& hints) {
    return s.Box(22, 0, 0, 79, '0', '3').TextAt(22, 1, hints);
}

DemoProgram Finish(DemoScreen screen, const DisplayStream& display, std::vector<FormField> fields,
                   std::vector<std::string> help) {
    DemoProgram program{static_cast<int>(screen), display.Bytes(), std::move(fields), std::move(help)};
    for (const FormField& f : program.fields)
        program.content += FieldDescriptor(f.row, f.column, f.length, f.type, f.hidden, f.autoAdvance);
    if (program.content.size() > kProgramSize) throw std::logic_error("a demo program outgrew its buffer");
    return program;
}

DemoProgram Login() {
    DisplayStream s;
    TitleBar(s, "servidor de demonstracao");
    s.Box(4, 16, 8, 47, '0', '7')
        .TextAt(5, 19, "Identifique-se para entrar no sistema.")
        .TextAt(7, 22, "Usuario:")
        .TextAt(9, 22, "Senha..:");
    HintBar(s, "ESC ou + entra   Enter: campo seguinte   F1 ajuda   ALT+H help");
    return Finish(DemoScreen::Login, s, {{7, 31, 8, 'X', false, true}, {9, 31, 8, 'X', true, false}},
                  {"Entrada no sistema de demonstracao", "",
                   "Usuario e senha: os da linha abaixo do quadro.", "A senha aparece como *.",
                   "O usuario completo passa sozinho a senha.", "ESC ou + transmite; Enter muda de campo."});
}

DemoProgram Menu() {
    DisplayStream s;
    TitleBar(s, "menu principal");
    s.TextAt(5, 10, "1 - Pedido de venda")
        .TextAt(6, 10, "2 - Cadastro de cliente")
        .TextAt(7, 10, "3 - Pagina de teste na impressora do terminal")
        .TextAt(8, 10, "4 - Relatorio de texto (varias paginas)")
        .TextAt(9, 10, "5 - Escolher cliente numa grade")
        .TextAt(10, 10, "6 - Relatorio formatado de vendas (previa ou impressao)")
        .TextAt(11, 10, "7 - Servicos de arquivo (enviar, buscar, comando, atualizar)")
        .TextAt(12, 10, "9 - Sair")
        .TextAt(14, 10, "Opcao:");
    HintBar(s, "Digite a opcao e tecle ESC ou +   F1 ajuda   F3 sai");
    return Finish(DemoScreen::Menu, s, {{14, 17, 1, 'N'}},
                  {"Menu principal", "", "Digite o numero da opcao e transmita com ESC ou +.",
                   "O campo aceita so algarismos.", "F3 encerra a sessao e volta a entrada."});
}

DemoProgram Order() {
    DisplayStream s;
    TitleBar(s, "pedido de venda");
    s.TextAt(4, 4, "Cliente ....:")
        .TextAt(4, 26, "(6 algarismos; completo, passa ao seguinte)")
        .TextAt(6, 4, "Produto ....:")
        .TextAt(8, 4, "Quantidade .:")
        .TextAt(10, 4, "Preco unit. :")
        .TextAt(10, 33, "(com centavos: 1234,5 = 1.234,50)")
        .TextAt(12, 4, "Observacao .:");
    HintBar(s, "ESC ou + transmite   Enter/setas: campos   F1 ajuda   F3 volta ao menu");
    return Finish(DemoScreen::Order, s,
                  {{4, 18, 6, 'N', false, true},
                   {6, 18, 20, 'X'},
                   {8, 18, 5, '0'},
                   {10, 18, 10, '2'},
                   {12, 18, 30, 'A'}},
                  {"Pedido de venda", "", "Cliente: so algarismos; com 6, o cursor passa ao produto.",
                   "Quantidade: numero inteiro. Preco: com duas casas decimais;",
                   "ao sair do campo ele aparece formatado (1.234,50).",
                   "Transmita (ESC ou +): o servidor confere e mostra o total."});
}

DemoProgram Confirm() {
    DisplayStream s;
    s.Panel(6, 10, 10, 59, '0', '6')
        .TextAt(7, 12, "Confirma o pedido?")
        .TextAt(14, 12, "Confirma (S/N):")
        .TextAt(15, 12, "S ou F10 grava; N ou F3 volta ao pedido como estava.");
    return Finish(DemoScreen::Confirm, s, {{14, 28, 1, 'X'}},
                  {"Confirmacao do pedido", "", "A janela cobre o pedido, que foi salvo no terminal.",
                   "S ou F10 grava o pedido; N ou F3 devolve o pedido", "com os valores digitados."});
}

DemoProgram Customer() {
    DisplayStream s;
    TitleBar(s, "cadastro de cliente");
    s.TextAt(4, 4, "Nome .......:")
        .TextAt(6, 4, "CPF ........:")
        .TextAt(8, 4, "CEP ........:")
        .TextAt(10, 4, "UF .........:")
        .TextAt(12, 4, "Limite .....:")
        .TextAt(14, 4, "CPF, CEP e UF passam sozinhos ao campo seguinte quando completos.");
    HintBar(s, "ESC ou + transmite   Enter/setas: campos   F1 ajuda   F3 volta ao menu");
    return Finish(DemoScreen::Customer, s,
                  {{4, 18, 30, 'A'},
                   {6, 18, 11, 'N', false, true},
                   {8, 18, 8, 'N', false, true},
                   {10, 18, 2, 'X', false, true},
                   {12, 18, 9, '2'}},
                  {"Cadastro de cliente", "", "CPF e CEP aceitam so algarismos.",
                   "Limite de credito com duas casas decimais.", "Transmita (ESC ou +) para gravar."});
}

DemoProgram Result() {
    DisplayStream s;
    TitleBar(s, "resultado");
    s.TextAt(20, 4, "Transmita (ESC ou +) para voltar ao menu:");
    HintBar(s, "ESC ou + ou F3 volta ao menu   F1 ajuda");
    return Finish(DemoScreen::Result, s, {{20, 46, 1, 'X'}},
                  {"Resultado", "", "O servidor mostra o que entendeu da tela transmitida.",
                   "Transmita ou tecle F3 para voltar ao menu."});
}

DemoProgram Help() {
    DisplayStream s;
    s.Panel(3, 8, 14, 63, '7', '5')
        .TextAt(4, 10, "Ajuda - teclas do terminal")
        .TextAt(6, 10, "ESC ou +   transmite a tela ao servidor")
        .TextAt(7, 10, "Enter      passa ao campo seguinte")
        .TextAt(8, 10, "Setas      campo anterior / campo seguinte")
        .TextAt(9, 10, "F1         esta ajuda")
        .TextAt(10, 10, "F3         volta (ao menu, ou a tela anterior)")
        .TextAt(11, 10, "F10        confirma o pedido")
        .TextAt(12, 10, "ALT+H      o help do servidor para a tela; Enter fecha")
        .TextAt(13, 10, "Numeros: digite 1234,5 e saia do campo: 1.234,50")
        .TextAt(15, 10, "Transmita ou tecle F3 para voltar:");
    return Finish(
        DemoScreen::Help, s, {{15, 45, 1, 'X'}},
        {"Ajuda", "", "A tela de baixo foi salva no terminal e volta", "como estava com F3 ou ESC ou +."});
}

} // namespace

const DemoProgram& ProgramOf(DemoScreen screen) {
    static const std::array<DemoProgram, 7> programs = {Login(),    Menu(),   Order(), Confirm(),
                                                        Customer(), Result(), Help()};
    const int n = static_cast<int>(screen);
    if (n < 1 || n > static_cast<int>(programs.size())) throw std::out_of_range("no such demo screen");
    return programs[static_cast<size_t>(n - 1)];
}

} // namespace vaz::host
