// The demo's formatted report: the submenu, the command 6 record and the two files sent block by block.
#include "SalesReportDemo.h"

#include <algorithm>

#include "DemoApplication.h"
#include "DemoReport.h"
#include "DemoScreens.h"
#include "DisplayStream.h"
#include "FormField.h"
#include "ScreenReply.h"

namespace vaz::host {
namespace {

constexpr int kProgramNumber = 41; // a program of its own, clear of the application's screens
constexpr size_t kBlock = 20000;
constexpr int kMessageRow = 21;
const std::vector<FormField> kFields = {{14, 17, 1, 'N'}};

// The message line, padded so that no longer message shown before shows through.
std::string Line(const std::string& text) {
    std::string shown = Printable(text, 78);
    shown.resize(78, ' ');
    DisplayStream s;
    s.Box(kMessageRow, 0, 0, 79, '7', '4').TextAt(kMessageRow, 1, shown);
    return s.Bytes();
}

OutgoingRecord Frame(uint8_t kind, std::string payload = {}) {
    OutgoingRecord r;
    r.to = OutgoingRecord::To::Transfer;
    r.kind = kind;
    r.data = std::move(payload);
    return r;
}

std::vector<OutgoingRecord> Screen(std::string data) {
    return {OutgoingRecord{OutgoingRecord::To::Screen, std::move(data)}};
}

} // namespace

SalesReportDemo::SalesReportDemo()
    : definition_(SalesReportDefinition()), data_(SalesReportData(kRows, kRowsPerRegion)) {}

std::string SalesReportDemo::Open(const std::string& message) {
    active_ = true;
    DisplayStream s;
    s.Clear()
        .Box(0, 0, 0, 79, '7', '1')
        .TextAt(0, 2, "K.R.N.  krn-host  -  relatorio formatado de vendas")
        .TextAt(3, 10, "Vendas por regiao: " + std::to_string(kRows) + " vendas, totais e codigo de barras.")
        .TextAt(5, 10, "1 - Visualizar na tela")
        .TextAt(7, 10, "2 - Imprimir na impressora do terminal")
        .TextAt(9, 10, "3 - Imprimir escolhendo na janela de impressao")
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

std::string SalesReportDemo::Command(char output, char dialog) const {
    std::string record = "\x1b\x1b";
    record += output;
    record += dialog;
    record += std::to_string(definition_.size()) + '\x04' + kDefinitionName + '\x04' + std::to_string(data_.size()) +
              '\x04' + kDataName;
    return record;
}

std::vector<OutgoingRecord> SalesReportDemo::Answer(std::string_view reply, bool& leave) {
    leave = false;
    if (reply.starts_with("\x1b\x06")) return Status(reply);
    const MenuChoice choice = ReadMenuChoice(reply, kFields);
    switch (choice.kind) {
    case MenuChoice::Kind::Leave:
        active_ = false;
        leave = true;
        return {};
    case MenuChoice::Kind::OtherKey:
        return Screen(Line("Nesta tela so F3 tem funcao."));
    case MenuChoice::Kind::Redraw:
        return Screen(Open());
    case MenuChoice::Kind::Option:
        break;
    }
    return Choose(choice.option);
}

std::vector<OutgoingRecord> SalesReportDemo::Choose(char option) {
    char output = 'V';
    char dialog = 'N';
    switch (option) {
    case '1':
        chosen_ = "previa";
        break;
    case '2':
        output = 'P';
        chosen_ = "impressao";
        break;
    case '3':
        output = 'P';
        dialog = 'T';
        chosen_ = "impressao com a janela";
        break;
    default:
        return Screen(Line("Digite 1, 2, 3 ou 9."));
    }
    running_ = true;
    filesAsked_ = 0;
    statusesSeen_ = 0;
    sending_ = nullptr;
    // The command is a record of its own: the terminal looks for it at the start of the data.
    return {OutgoingRecord{OutgoingRecord::To::Screen, Line("Enviando o relatorio ao terminal...")},
            OutgoingRecord{OutgoingRecord::To::Screen, Command(output, dialog)}};
}

std::vector<OutgoingRecord> SalesReportDemo::OnTransferFrame(uint8_t kind, std::string_view payload) {
    switch (kind) {
    case 5: {
        const std::string name(payload.substr(payload.empty() ? 0 : 1));
        const bool fetch = !payload.empty() && payload[0] == 'E';
        const std::string* file = name == kDefinitionName ? &definition_ : name == kDataName ? &data_ : nullptr;
        if (!running_ || !fetch || file == nullptr) return {Frame(21)}; // no such file here
        ++filesAsked_;
        sending_ = file;
        offset_ = 0;
        return NextBlock();
    }
    case 6:
        return NextBlock();
    case 4: // the terminal stopped the file: nothing more of it
    case 21: // the terminal could not write it; its status follows or the command ended there
        sending_ = nullptr;
        return {};
    default:
        return {};
    }
}

// One block after the request and after each kind 6; kind 4 once everything went.
std::vector<OutgoingRecord> SalesReportDemo::NextBlock() {
    if (sending_ == nullptr) return {};
    if (offset_ >= sending_->size()) {
        sending_ = nullptr;
        return {Frame(4)};
    }
    const size_t size = std::min(kBlock, sending_->size() - offset_);
    std::string block = sending_->substr(offset_, size);
    offset_ += size;
    return {Frame(7, std::move(block))};
}

// The terminal sends one status per file; after a failure it asks for nothing more.
std::vector<OutgoingRecord> SalesReportDemo::Status(std::string_view status) {
    if (!running_) return {};
    const bool ok = status.size() >= 4 && status[2] == '0';
    ++statusesSeen_;
    if (ok && statusesSeen_ < 2) return {}; // the data file comes next
    running_ = false;
    sending_ = nullptr;
    if (!ok) return Screen(Open(filesAsked_ == 0 ? "O terminal nao conseguiu criar o arquivo do relatorio."
                                                 : "A transferencia do relatorio falhou."));
    return Screen(Open("Relatorio de " + std::to_string(kRows) + " vendas enviado ao terminal (" + chosen_ + ")."));
}

} // namespace vaz::host
