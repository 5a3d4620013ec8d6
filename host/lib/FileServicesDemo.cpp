// The file services of the demo host: the submenu and the host's side of the transfer exchange.
#include "FileServicesDemo.h"

#include <fstream>
#include <iterator>

#include "DemoApplication.h"
#include "DisplayStream.h"

namespace vaz::host {
namespace {

constexpr int kProgramNumber = 40; // a program of its own, clear of the application's screens
constexpr size_t kBlock = 20000;
constexpr int kMessageRow = 21;
const std::vector<FormField> kFields = {{14, 17, 1, 'N'}};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Line(const std::string& text) {
    DisplayStream s;
    s.Box(kMessageRow, 0, 0, 79, '7', '4').TextAt(kMessageRow, 1, Printable(text, 78));
    return s.Bytes();
}

OutgoingRecord Frame(uint8_t kind, std::string payload = {}) {
    OutgoingRecord r;
    r.to = OutgoingRecord::To::Transfer;
    r.kind = kind;
    r.data = std::move(payload);
    return r;
}

} // namespace

FileServicesDemo::FileServicesDemo(ScreenContext context, std::string clientProgram)
    : context_(std::move(context)), clientProgram_(std::move(clientProgram)) {}

std::string FileServicesDemo::SampleFile() {
    std::string text;
    for (int line = 1; text.size() < 45000; ++line)
        text += "Linha " + std::to_string(line) + " do arquivo de demonstracao enviado pelo krn-host.\r\n";
    text.resize(45000);
    return text;
}

std::string FileServicesDemo::Open(const std::string& message) {
    active_ = true;
    DisplayStream s;
    s.Clear()
        .Box(0, 0, 0, 79, '7', '1')
        .TextAt(0, 2, "K.R.N.  krn-host  -  servicos de arquivo")
        .TextAt(4, 10, "1 - Enviar um arquivo ao terminal (" + std::string(kSentLocalPath) + ")")
        .TextAt(6, 10, "2 - Buscar um arquivo do terminal (" + std::string(kFetchedLocalPath) + ")")
        .TextAt(8, 10, "3 - Executar um comando local inofensivo no terminal")
        .TextAt(10, 10, "4 - Atualizar o programa do terminal (reinicia o cliente)")
        .TextAt(12, 10, "9 - Voltar ao menu principal")
        .TextAt(14, 10, "Opcao:")
        .Box(22, 0, 0, 79, '0', '3')
        .TextAt(22, 1, "Digite a opcao e tecle ESC ou +   F3 volta ao menu");
    std::string content = s.Bytes();
    for (const FormField& f : kFields)
        content += FieldDescriptor(f.row, f.column, f.length, f.type);
    std::string bytes = StoreProgram(kProgramNumber, content) + RunProgram(kProgramNumber);
    return message.empty() ? bytes : bytes + Line(message);
}

std::vector<OutgoingRecord> FileServicesDemo::Menu(std::string data) {
    return {OutgoingRecord{OutgoingRecord::To::Screen, std::move(data)}};
}

std::vector<OutgoingRecord> FileServicesDemo::Answer(std::string_view reply, bool& leave) {
    leave = false;
    if (reply.starts_with("\x1b\x06")) return Status(reply);
    const MenuChoice choice = ReadMenuChoice(reply, kFields);
    switch (choice.kind) {
    case MenuChoice::Kind::Leave:
        active_ = false;
        leave = true;
        return {};
    case MenuChoice::Kind::OtherKey:
        return Menu(Line("Nesta tela so F3 tem funcao."));
    case MenuChoice::Kind::Redraw:
        return Menu(Open());
    case MenuChoice::Kind::Option:
        break;
    }
    return Choose(choice.option);
}

std::vector<OutgoingRecord> FileServicesDemo::Choose(char option) {
    switch (option) {
    case '1':
        exchange_ = Exchange::Sending;
        content_ = SampleFile();
        offset_ = 0;
        programBlocks_ = false;
        requested_ = false;
        expectedName_ = kSentHostName;
        return Menu(std::string("\x1b\x1d  ") + kSentLocalPath + '\x04' + kSentHostName + '\x04' +
                    std::to_string(content_.size()));
    case '2':
        exchange_ = Exchange::Fetching;
        fetched_.clear();
        requested_ = false;
        expectedName_ = "PERFIL.INI";
        return Menu(std::string("\x1b\x1e  ") + kFetchedLocalPath + '\x04' + expectedName_);
    case '3':
        return {OutgoingRecord{OutgoingRecord::To::Screen, std::string("\x1b\x17 ") + kLocalCommand},
                OutgoingRecord{OutgoingRecord::To::Screen,
                               Open(std::string("Comando enviado: ") + kLocalCommand)}};
    case '4': {
        content_ = ReadAll(clientProgram_);
        if (content_.empty()) return Menu(Open("Programa do cliente nao encontrado: " + clientProgram_));
        exchange_ = Exchange::Updating;
        offset_ = 0;
        programBlocks_ = true;
        requested_ = false;
        expectedName_ = kProgramHostName;
        return Menu(std::string("\x1b\x16") + kProgramHostName + '\x04' + std::to_string(content_.size()));
    }
    default:
        return Menu(Line("Digite 1, 2, 3, 4 ou 9."));
    }
}

std::vector<OutgoingRecord> FileServicesDemo::OnTransferFrame(uint8_t kind, std::string_view payload) {
    switch (kind) {
    case 5: {
        const std::string name(payload.substr(payload.empty() ? 0 : 1));
        const char what = payload.empty() ? '\0' : payload[0];
        if (exchange_ == Exchange::None || name != expectedName_) return {Frame(21)}; // no such file here
        requested_ = true;
        if (what == 'R' && exchange_ == Exchange::Fetching) return {Frame(6)};
        if (what == 'E' && exchange_ != Exchange::Fetching) return NextBlock();
        return {Frame(21)};
    }
    case 6:
        if (exchange_ == Exchange::Sending || exchange_ == Exchange::Updating) return NextBlock();
        return {};
    case 7:
        if (exchange_ != Exchange::Fetching) return {};
        fetched_.append(payload);
        return {Frame(6)};
    case 4:
        // Fetching: the file is complete; the status follows. Sending: the terminal cancelled.
        if (exchange_ == Exchange::Sending || exchange_ == Exchange::Updating) content_.clear();
        return {};
    case 21:
        exchange_ = Exchange::None;
        return Menu(Open("O terminal nao conseguiu gravar o arquivo."));
    default:
        return {};
    }
}

// One block after the request and after each kind 6; kind 4 once everything went. The program's
// blocks carry one byte more, which the terminal does not write.
std::vector<OutgoingRecord> FileServicesDemo::NextBlock() {
    if (offset_ >= content_.size()) {
        if (exchange_ == Exchange::Updating) exchange_ = Exchange::None; // the terminal restarts
        return {Frame(4)};
    }
    const size_t size = std::min(programBlocks_ ? kBlock - 1 : kBlock, content_.size() - offset_);
    std::string block = content_.substr(offset_, size);
    if (programBlocks_) block += '\0';
    offset_ += size;
    return {Frame(7, std::move(block))};
}

std::vector<OutgoingRecord> FileServicesDemo::Status(std::string_view status) {
    const bool ok = status.size() >= 4 && status[2] == '0';
    const Exchange ended = exchange_;
    exchange_ = Exchange::None;
    if (!requested_) return Menu(Open("O terminal nao abriu o arquivo."));
    if (!ok) return Menu(Open("A transferencia falhou."));
    if (ended == Exchange::Sending)
        return Menu(Open(content_.empty() ? "Envio cancelado no terminal."
                                          : "Enviados 45000 bytes a " + std::string(kSentLocalPath) +
                                                ", na pasta do programa do terminal."));
    if (ended == Exchange::Fetching) {
        const std::string first = fetched_.substr(0, fetched_.find_first_of("\r\n"));
        return Menu(Open("Recebidos " + std::to_string(fetched_.size()) + " bytes; 1a linha: " + first));
    }
    return Menu(Open());
}

} // namespace vaz::host
