// Command 6's steps over the hooks that receive files and make the report.
#include "services/FormattedReport.h"

#include <charconv>
#include <stdexcept>

#include "base/Cp1252.h"

namespace vaz {

namespace {

constexpr char kFieldSeparator = 0x04;
constexpr size_t kMaxDataFileName = 200;

// Cuts the text up to the next separator (all of it when there is none).
std::string Cut(std::string& rest) {
    const size_t at = rest.find(kFieldSeparator);
    std::string field = rest.substr(0, at);
    rest = at == std::string::npos ? std::string() : rest.substr(at + 1);
    return field;
}

} // namespace

long ReportFileSize(const std::string& text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw std::invalid_argument("'" + Cp1252ToUtf8(text) + "' não é um número inteiro válido");
    return value;
}

int ReportPercentage(uint64_t received, long declared) {
    if (declared <= 0) return -1;
    return static_cast<int>(received * 100 / static_cast<uint64_t>(declared));
}

std::string ReportProgressText(uint64_t received, long declared) {
    const int percent = ReportPercentage(received, declared);
    if (percent < 0) return "Recebendo dados do relatório.";
    return "Recebendo dados do relatório. ( " + std::to_string(percent) + " % )";
}

void ReportReceptionPanel::ShowTransfer(const std::string&) {
    shown_ = true;
    panel_.ShowMessage("");
}

// The gauge's maximum is the declared size (0 when the host declared none or a negative one).
void ReportReceptionPanel::SetGauge(uint64_t value, uint64_t maximum) {
    if (!shown_) return; // the reset before the file is opened
    panel_.ShowMessage(ReportProgressText(value, static_cast<long>(maximum)));
}

void ReportReceptionPanel::HideTransfer() {
    shown_ = false;
    panel_.HideMessage();
}

FormattedReport::FormattedReport(ReportState& reports, const std::string& exeDir, const std::string& printerName,
                                 MessagePanel& panel, Hooks hooks)
    : reports_(reports), exeDir_(exeDir), printerName_(printerName), panel_(panel), hooks_(std::move(hooks)),
      import_(reports, exeDir, hooks_.loadTemplate) {}

void FormattedReport::Comando6(const uint8_t* options) {
    ReportRequest request;
    request.output = options[0];
    request.dialog = request.output ? options[1] : 0;
    std::string rest = request.output && request.dialog ? reinterpret_cast<const char*>(options + 2) : "";

    const long definitionSize = ReportFileSize(Cut(rest));
    const std::string definitionName = Cut(rest);
    if (!hooks_.receive) return;
    hooks_.receive(import_.PathOf(kReportDefinitionFile), definitionName, definitionSize,
                   [this, request, rest](bool received) {
                       if (received) DataFile(request, rest);
                   });
}

void FormattedReport::DataFile(ReportRequest request, std::string rest) {
    const long dataSize = ReportFileSize(Cut(rest));
    const std::string dataName = rest.substr(0, kMaxDataFileName);
    hooks_.receive(import_.PathOf(kReportDataFile), dataName, dataSize, [this, request](bool received) {
        if (received) Produce(request);
    });
}

void FormattedReport::Produce(const ReportRequest& given) {
    struct HideOnExit {
        MessagePanel& panel;
        ~HideOnExit() { panel.HideMessage(); }
    } hide{panel_};
    panel_.ShowMessage(kPreparingReport);
    import_.ImportaRelatorio();
    ReportRequest request = given;
    request.printerName = printerName_;
    if (hooks_.produce) hooks_.produce(request);
}

} // namespace vaz
