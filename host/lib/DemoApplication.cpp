// The sample application one terminal uses: login, menu, an order form and a customer form.
#include "DemoApplication.h"

#include "DemoGrid.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "DisplayStream.h"

namespace vaz::host {

namespace {

// The terminal keeps ten saved screens; a further save would be ignored there.
constexpr size_t kStackLevels = 10;
constexpr int kLineWidth = 78;

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Padded(std::string text, size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text.substr(0, width);
}

// "12345678901" as "123.456.789-01"; any other length as it is.
std::string TaxIdText(const std::string& digits) {
    if (digits.size() != 11) return digits;
    return digits.substr(0, 3) + '.' + digits.substr(3, 3) + '.' + digits.substr(6, 3) + '-' +
           digits.substr(9);
}

std::string PostCodeText(const std::string& digits) {
    return digits.size() == 8 ? digits.substr(0, 5) + '-' + digits.substr(5) : digits;
}

std::string TextLines(int firstRow, int column, const std::vector<std::string>& lines, size_t width) {
    DisplayStream s;
    for (size_t i = 0; i < lines.size(); ++i)
        s.TextAt(firstRow + static_cast<int>(i), column, Printable(lines[i], width));
    return s.Bytes();
}

} // namespace

std::string FormatAmount(int64_t scaled, int decimals) {
    std::string digits = std::to_string(std::max<int64_t>(scaled, 0));
    if (digits.size() < static_cast<size_t>(decimals) + 1)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    const std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    if (decimals > 0) grouped += ',' + digits.substr(whole.size());
    return grouped;
}

DemoApplication::DemoApplication(ScreenContext context)
    : context_(std::move(context)), files_(context_, context_.clientProgram) {}

std::vector<OutgoingRecord> DemoApplication::TransferFrame(uint8_t kind, std::string_view payload) {
    if (salesReport_.Active()) return salesReport_.OnTransferFrame(kind, payload);
    return files_.OnTransferFrame(kind, payload);
}

std::vector<OutgoingRecord> DemoApplication::Start() {
    saved_.clear();
    return Screen(ShowLogin(""));
}

std::vector<OutgoingRecord> DemoApplication::Answer(std::string_view reply) {
    if (report_.Sending()) return OnReportAnswer(reply);
    if (std::exchange(choosingCustomer_, false)) return Screen(ShowResult(ChoiceLines(reply)));
    if (files_.Active()) {
        bool leave = false;
        auto records = files_.Answer(reply, leave);
        if (!leave) return records;
        return Screen(ShowMenu(""));
    }
    if (salesReport_.Active()) {
        bool leave = false;
        auto records = salesReport_.Answer(reply, leave);
        if (!leave) return records;
        return Screen(ShowMenu(""));
    }
    const ScreenReply parsed = ScreenReply::Parse(reply, ProgramOf(current_).fields);
    switch (parsed.kind()) {
    case ScreenReply::Kind::FunctionKey:
        return OnFunctionKey(parsed.FunctionKey());
    case ScreenReply::Kind::Fields:
        return OnFields(parsed);
    case ScreenReply::Kind::Malformed:
        break;
    }
    // The terminal answered another screen than the one sent: start that part again.
    const std::string message = "Resposta nao reconhecida (" + parsed.Error() + ").";
    return Screen(current_ == DemoScreen::Login ? ShowLogin(message) : ShowMenu(message));
}

std::vector<OutgoingRecord> DemoApplication::OnFields(const ScreenReply& reply) {
    switch (current_) {
    case DemoScreen::Login:
        return OnLogin(reply);
    case DemoScreen::Menu:
        return OnMenu(reply);
    case DemoScreen::Order:
        return OnOrder(reply);
    case DemoScreen::Confirm:
        return OnConfirm(reply);
    case DemoScreen::Customer:
        return OnCustomer(reply);
    case DemoScreen::Result:
        return Screen(ShowMenu(""));
    case DemoScreen::Help:
        return Screen(CloseHelp());
    }
    return {};
}

std::vector<OutgoingRecord> DemoApplication::OnFunctionKey(int key) {
    if (key == 1) {
        if (current_ == DemoScreen::Help) return Message("A ajuda ja esta aberta: F3 volta.");
        if (saved_.size() >= kStackLevels) return Message("Telas demais abertas: volte com F3.");
        return Screen(OpenHelp());
    }
    if (key == 10) {
        if (current_ == DemoScreen::Confirm) return Screen(RecordOrder());
        return Message("F10 confirma um pedido na janela de confirmacao.");
    }
    if (key != 3) return Message("A tecla F" + std::to_string(key) + " nao tem funcao nesta tela.");
    switch (current_) {
    case DemoScreen::Login:
        return Message("Identifique-se: " + LoginHint() + ".");
    case DemoScreen::Menu:
        return Screen(ShowLogin("Sessao encerrada."));
    case DemoScreen::Order:
    case DemoScreen::Customer:
    case DemoScreen::Result:
        return Screen(ShowMenu(""));
    case DemoScreen::Confirm:
        saved_.pop_back();
        current_ = DemoScreen::Order;
        return Screen(RestoreScreen() + HelpText(ProgramOf(current_).help) +
                      MessageLine("Pedido nao confirmado: altere os dados e transmita."));
    case DemoScreen::Help:
        return Screen(CloseHelp());
    }
    return {};
}

std::vector<OutgoingRecord> DemoApplication::OnLogin(const ScreenReply& reply) {
    // The terminal's auto-login recognises these two messages and tells its user.
    if (reply.Text(login::kUser) != context_.user) return Screen(ShowLogin("... Usuario invalido ..."));
    if (reply.Text(login::kPassword) != context_.password) return Screen(ShowLogin("... Password invalida ..."));
    return Screen(ShowMenu("Bem-vindo, " + Printable(context_.user, 8) + "."));
}

std::vector<OutgoingRecord> DemoApplication::OnMenu(const ScreenReply& reply) {
    switch (reply.Item(menu::kOption)[0]) {
    case '1':
        return Screen(Run(DemoScreen::Order));
    case '2':
        return Screen(Run(DemoScreen::Customer));
    case '3':
        return {{OutgoingRecord::To::Printer, DemoPrintJob(context_)},
                {OutgoingRecord::To::Screen,
                 ShowMenu("Pagina de teste enviada a impressora " + context_.numbers.printer + ".")}};
    case '4':
        return SendReport();
    case '5':
        choosingCustomer_ = true;
        return Screen(MessageLine("Escolha o cliente na grade e tecle Enter.") + CustomerGrid());
    case '6':
        return Screen(DropSaved() + salesReport_.Open());
    case '7':
        return Screen(DropSaved() + files_.Open());
    case '9':
        return Screen(ShowLogin("Sessao encerrada."));
    case '0':
        return Message("Digite uma opcao: 1, 2, 3, 4, 5, 6, 7 ou 9.");
    default:
        return Message("A opcao " + reply.Item(menu::kOption) + " nao existe: digite 1, 2, 3, 4, 5, 6, 7 ou 9.");
    }
}

std::vector<OutgoingRecord> DemoApplication::SendReport() {
    std::vector<OutgoingRecord> records;
    for (std::string& r : report_.Start(DemoReportText(context_)))
        records.push_back({OutgoingRecord::To::Screen, std::move(r)});
    return records;
}

std::vector<OutgoingRecord> DemoApplication::OnReportAnswer(std::string_view reply) {
    std::vector<OutgoingRecord> records;
    for (std::string& r : report_.Answer(reply))
        records.push_back({OutgoingRecord::To::Screen, std::move(r)});
    if (report_.Sending()) return records;
    if (!report_.Completed()) return Screen(ShowMenu("Relatorio interrompido: o terminal nao confirmou o bloco."));
    records.push_back({OutgoingRecord::To::Screen,
                       ShowMenu("Relatorio enviado: " + std::to_string(report_.Size()) + " bytes.")});
    return records;
}

std::vector<OutgoingRecord> DemoApplication::OnOrder(const ScreenReply& reply) {
    PendingOrder order{reply.Value(order::kCustomer), reply.Text(order::kProduct),
                       reply.Value(order::kQuantity), reply.Value(order::kPrice), reply.Text(order::kNote)};
    if (order.customer == 0) return Message("Informe o codigo do cliente.");
    if (order.product.empty()) return Message("Informe o produto.");
    if (order.quantity == 0) return Message("A quantidade deve ser maior que zero.");
    if (order.priceCents == 0) return Message("Informe o preco unitario.");
    order_ = std::move(order);
    return Screen(ShowConfirm());
}

std::vector<OutgoingRecord> DemoApplication::OnConfirm(const ScreenReply& reply) {
    const std::string answer = Upper(reply.Text(confirm::kAnswer));
    if (answer == "S") return Screen(RecordOrder());
    if (answer == "N") return OnFunctionKey(3);
    return Message("Responda S (grava) ou N (volta ao pedido).");
}

std::vector<OutgoingRecord> DemoApplication::OnCustomer(const ScreenReply& reply) {
    const std::string name = reply.Text(customer::kName);
    const std::string state = Upper(reply.Text(customer::kState));
    if (name.empty()) return Message("Informe o nome do cliente.");
    if (reply.Value(customer::kTaxId) == 0) return Message("Informe o CPF (11 algarismos).");
    if (reply.Value(customer::kPostCode) == 0) return Message("Informe o CEP (8 algarismos).");
    if (state.size() != 2) return Message("Informe a UF com duas letras.");
    return Screen(
        ShowResult({"Cliente gravado.", "", "Nome .....: " + name,
                    "CPF ......: " + TaxIdText(reply.Item(customer::kTaxId)),
                    "CEP ......: " + PostCodeText(reply.Item(customer::kPostCode)), "UF .......: " + state,
                    "Limite ...: " + FormatAmount(reply.Value(customer::kCredit), 2)}));
}

std::string DemoApplication::DropSaved() {
    std::string bytes;
    for (; !saved_.empty(); saved_.pop_back())
        bytes += RestoreScreen();
    return bytes;
}

std::string DemoApplication::Run(DemoScreen screen) {
    const DemoProgram& program = ProgramOf(screen);
    std::string bytes;
    if (!stored_.test(static_cast<size_t>(program.number))) {
        bytes += StoreProgram(program.number, program.content);
        stored_.set(static_cast<size_t>(program.number));
    }
    current_ = screen;
    return bytes + HelpText(program.help) + RunProgram(program.number);
}

// The login program travels with every login screen: a terminal in auto-login answers that
// record without taking in anything it carries.
std::string DemoApplication::ShowLogin(const std::string& message) {
    std::string bytes = DropSaved();
    stored_.reset(static_cast<size_t>(DemoScreen::Login));
    bytes += Run(DemoScreen::Login);
    DisplayStream info;
    info.TextAt(11, 19, "Demonstracao: " + LoginHint() + ".").TextAt(17, 16,
                "Terminal " + context_.numbers.terminal + "   Impressora " + context_.numbers.printer +
                    "   Id " + Printable(context_.terminalId, 15));
    bytes += info.Bytes();
    return message.empty() ? bytes : bytes + MessageLine(message);
}

std::string DemoApplication::ShowMenu(const std::string& message) {
    std::string bytes = DropSaved() + Run(DemoScreen::Menu);
    return message.empty() ? bytes : bytes + MessageLine(message);
}

std::string DemoApplication::ShowResult(const std::vector<std::string>& lines) {
    const std::string bytes = DropSaved() + Run(DemoScreen::Result);
    return bytes + TextLines(3, 4, lines, kLineWidth - 4);
}

// The order form is saved with what was typed and the confirmation drawn over it.
std::string DemoApplication::ShowConfirm() {
    saved_.push_back(DemoScreen::Order);
    const int64_t total = order_.quantity * order_.priceCents;
    const std::string bytes = SaveScreen() + Run(DemoScreen::Confirm);
    return bytes + TextLines(9, 12,
                             {"Cliente " + std::to_string(order_.customer) + "   Produto " + order_.product,
                              "Quantidade " + FormatAmount(order_.quantity, 0) + " x " +
                                  FormatAmount(order_.priceCents, 2),
                              "Total ...: " + FormatAmount(total, 2), "Obs: " + order_.note},
                             56);
}

std::string DemoApplication::OpenHelp() {
    saved_.push_back(current_);
    return SaveScreen() + Run(DemoScreen::Help);
}

std::string DemoApplication::CloseHelp() {
    current_ = saved_.back();
    saved_.pop_back();
    return RestoreScreen() + HelpText(ProgramOf(current_).help);
}

std::string DemoApplication::RecordOrder() {
    ++ordersRecorded_;
    std::string number = std::to_string(ordersRecorded_);
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
    const int64_t total = order_.quantity * order_.priceCents;
    return ShowResult({"Pedido " + number + " gravado.", "",
                       "Cliente ....: " + std::to_string(order_.customer), "Produto ....: " + order_.product,
                       "Quantidade .: " + FormatAmount(order_.quantity, 0),
                       "Preco unit. : " + FormatAmount(order_.priceCents, 2),
                       "Total ......: " + FormatAmount(total, 2), "Observacao .: " + order_.note});
}

std::string DemoApplication::LoginHint() const {
    return "usuario " + Printable(context_.user, 8) + ", senha " + Printable(context_.password, 8);
}

std::vector<OutgoingRecord> DemoApplication::Message(const std::string& text) {
    return Screen(MessageLine(text));
}

std::string DemoApplication::MessageLine(const std::string& text) {
    DisplayStream line;
    line.Box(kMessageRow, 0, 0, 79, '7', '4')
        .TextAt(kMessageRow, 1, Padded(Printable(text, kLineWidth), kLineWidth));
    return line.Bytes();
}

std::vector<OutgoingRecord> DemoApplication::Screen(std::string data) {
    return {{OutgoingRecord::To::Screen, std::move(data)}};
}

} // namespace vaz::host
