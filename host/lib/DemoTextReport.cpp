// The demo menu's text report: a sales listing of several pages sent as commands 3, 4 and 5.
#include "DemoTextReport.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace vaz::host {

namespace {

constexpr char kReset[] = "\x1b@";      // ESC @: printer reset
constexpr char kCondensed[] = "\x0f";   // SI: condensed print
constexpr char kNormalWidth[] = "\x12"; // DC2: condensed off
constexpr char kBoldOn[] = "\x1b"
                           "E"; // ESC E
constexpr char kBoldOff[] = "\x1b"
                            "F"; // ESC F
constexpr int kListingPages = 10;
constexpr int kItemsPerPage = 50;
constexpr int kAppendixLines = 100;

// Names and towns with the accents a Brazilian listing has (code page 1252).
const char* const kCustomers[] = {
    "Jos\xe9 da Concei\xe7\xe3o",
    "Mar\xed"
    "a Ant\xf4nia Ara\xfajo",
    "Jo\xe3o Gon\xe7\x61lves",
    "Fran\xe7oise M\xfcller",
    "Caf\xe9 S\xe3o Br\xe1s Ltda.",
    "A\xe7\xfa\x63\x61r & Cia.",
    "In\xeas Magalh\xe3\x65s",
    "\xc2ngela Ribeir\xe3o",
    "Lu\xeds Est\xeav\xe3o",
    "P\xe3\x65s & Confeit. \xc9"
    "den",
};
const char* const kTowns[] = {"S\xe3o Paulo", "Bras\xedlia",      "Macei\xf3", "Goi\xe2nia",
                              "Bel\xe9m",     "Florian\xf3polis", "Cuiab\xe1", "Ribeir\xe3o Preto"};

std::string Format(const char* format, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

std::string Amount(long cents) {
    std::string digits = std::to_string(cents / 100);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ".");
    return digits + "," + Format("%02ld", cents % 100);
}

std::string Header(int page, const ScreenContext& context) {
    return std::string(kBoldOn) + "KRN DEMONSTRA\xc7\xc3O - RELAT\xd3RIO DE VENDAS POR CLIENTE" + kBoldOff +
           Format("%*sP\xe1gina %3d\r\n", 20, "", page) + "Terminal " + context.numbers.terminal +
           "   Impressora " + context.numbers.printer + "\r\n" + std::string(96, '-') + "\r\n" +
           "Seq.  Cliente                       Cidade               Quant.      Pre\xe7o (\x80)        "
           "Total (\x80)\r\n" +
           std::string(96, '-') + "\r\n";
}

} // namespace

std::string ReportStartRecord() {
    return "\x1b\x18";
}

std::string ReportBlockRecord(std::string_view block) {
    if (block.size() > kMaxReportBlock)
        throw std::length_error("a report block longer than a record carries");
    if (block.find('\0') != std::string_view::npos)
        throw std::invalid_argument("a report block may hold no zero byte");
    return "\x1b\x19" + std::string(block);
}

std::string ReportEndRecord() {
    return "\x1b\x1a";
}

std::string DemoReportText(const ScreenContext& context) {
    std::string text = kReset;
    text += std::string(kBoldOn) + "\r\n\r\n\r\n          RELAT\xd3RIO DE VENDAS POR CLIENTE\r\n" + kBoldOff;
    text += "\r\n          Sistema de demonstra\xe7\xe3o do krn-host\r\n";
    text += "          Terminal " + context.numbers.terminal + ", identifica\xe7\xe3o " +
            Printable(context.terminalId, 15) + "\r\n\r\n";
    text += "          " + std::to_string(kListingPages) +
            " p\xe1ginas de vendas e um anexo sem quebras de p\xe1gina.\r\n\f";

    long total = 0;
    int seq = 0;
    for (int page = 1; page <= kListingPages; ++page) {
        text += kCondensed + Header(page, context);
        long pageTotal = 0;
        for (int i = 0; i < kItemsPerPage; ++i, ++seq) {
            const long quantity = 1 + (seq * 7) % 40;
            const long price = 150 + (seq * 7919) % 99000;
            const long amount = quantity * price;
            pageTotal += amount;
            text += Format("%04d  %-30s%-20s%6ld%16s%16s\r\n", seq + 1, kCustomers[seq % 10], kTowns[seq % 8],
                           quantity, Amount(price).c_str(), Amount(amount).c_str());
        }
        total += pageTotal;
        text += std::string(96, '-') + "\r\n" + kBoldOn +
                Format("Total da p\xe1gina %62s\r\n", Amount(pageTotal).c_str()) + kBoldOff + kNormalWidth +
                "\f";
    }
    text +=
        std::string(kBoldOn) + "ANEXO - OBSERVA\xc7\xd5\x45S (sem quebras de p\xe1gina)" + kBoldOff + "\r\n";
    for (int i = 1; i <= kAppendixLines; ++i)
        text += Format("%3d  Observa\xe7\xe3o n\xba %d: entrega conferida, nota fiscal em anexo.\r\n", i, i);
    text += Format("Total geral (\x80): %s\r\n", Amount(total).c_str());
    text += "Fim do relat\xf3rio.\r\n";
    return text;
}

std::vector<std::string> DemoTextReport::Start(std::string text, size_t blockSize) {
    text_ = std::move(text);
    blockSize_ = std::clamp<size_t>(blockSize, 1, kMaxReportBlock);
    sent_ = 0;
    sending_ = true;
    completed_ = false;
    return {ReportStartRecord(), NextBlock()};
}

std::vector<std::string> DemoTextReport::Answer(std::string_view reply) {
    if (!sending_) return {};
    if (reply != "\x06") {
        sending_ = false;
        return {};
    }
    if (sent_ < text_.size()) return {NextBlock()};
    sending_ = false;
    completed_ = true;
    return {ReportEndRecord()};
}

std::string DemoTextReport::NextBlock() {
    const size_t n = std::min(blockSize_, text_.size() - sent_);
    const std::string block = ReportBlockRecord(std::string_view(text_).substr(sent_, n));
    sent_ += n;
    return block;
}

} // namespace vaz::host
