// Host command 6: receive the report's two files, import them, and have the report printed or shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "services/ReportImport.h"
#include "services/ServiceState.h"
#include "services/TransferPanel.h"

namespace vaz {

// The message panel pn_msg, as command 6 uses it. Main thread only.
class MessagePanel {
public:
    virtual ~MessagePanel() = default;
    // Shows the panel with this text (UTF-8) and repaints it at once.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void HideMessage() = 0;
};

// A panel that shows nothing, where the core runs without a window.
class NullMessagePanel final : public MessagePanel {
public:
    void ShowMessage(const std::string&) override {}
    void HideMessage() override {}
};

inline constexpr const char* kPreparingReport = "... Preparando o relatório - Aguarde ...";

// What the host asked for, once the files are in: 'P' prints at once, any other letter shows
// the preview; the print dialog comes first when the dialog letter is 'T'.
struct ReportRequest {
    uint8_t output = 0;
    uint8_t dialog = 0;
    std::string printerName; // Impressora (code page 1252), possibly empty
    bool PrintAtOnce() const { return output == 'P'; }
    bool ShowDialog() const { return dialog == 'T'; }
};

// The report engine and its windows, as command 6 uses them (they live above the core).
class ReportMaker {
public:
    virtual ~ReportMaker() = default;
    // Loads the cut-out template; a missing file is no error.
    virtual void LoadTemplate(const std::string& path) = 0;
    // Names the report "KRN Report" when its template names none; prepares it; prints it or
    // shows the preview (modal). Errors are exceptions, for the general error handler.
    virtual void Produce(const ReportRequest& request) = 0;
};

// Makes nothing, where the core runs without the report engine: the files are still received
// and imported.
class NullReportMaker final : public ReportMaker {
public:
    void LoadTemplate(const std::string&) override {}
    void Produce(const ReportRequest&) override {}
};

// The percentage shown while a report file arrives: received * 100 / declared, truncated; none
// (-1) for a declared size of 0 or less, which would leave it undefined.
int ReportPercentage(uint64_t received, long declared);
// "Recebendo dados do relatório. ( n % )", or the text without its percentage.
std::string ReportProgressText(uint64_t received, long declared);

// pn_msg as the reception of a report file uses it in place of the transfer panel: shown with an
// empty text once the local file is open and the file asked for, then the progress text after
// each block, hidden at the end. There is no Cancela button: the reception ends with the file,
// the host's refusal, a write failure or the connection's end.
class ReportReceptionPanel final : public TransferPanel {
public:
    explicit ReportReceptionPanel(MessagePanel& panel) : panel_(panel) {}
    void ShowTransfer(const std::string&) override;
    void SetGauge(uint64_t value, uint64_t maximum) override;
    void HideTransfer() override;

private:
    MessagePanel& panel_;
    bool shown_ = false;
};

// The command's steps. The reception of a file and the making of the report belong to layers
// that know the transfer exchange and the report engine; they are handed in as hooks.
class FormattedReport {
public:
    // Recebe_dados_report: receives one file into localPath; calls done(true) when it was
    // received (or cancelled by the user), done(false) on any failure. It may call done later,
    // from the main thread's event loop.
    using FileReceiver = std::function<void(const std::string& localPath, const std::string& hostName,
                                            long declaredSize, std::function<void(bool received)> done)>;
    struct Hooks {
        FileReceiver receive;
        ReportImport::TemplateLoader loadTemplate; // hands relato.fr3 to the engine
        // Names the report "KRN Report" when its template names none; prepares it; prints it or
        // shows the preview (modal). Errors are exceptions, for the general error handler.
        std::function<void(const ReportRequest&)> produce;
    };

    FormattedReport(ReportState& reports, const std::string& exeDir, const std::string& printerName,
                    MessagePanel& panel, Hooks hooks);

    // Command 6: options point at the output letter (record offset 6); the dialog letter and the
    // four fields (sizes and host names separated by 0x04) follow, up to the first zero byte.
    // A size that is not a decimal integer raises a conversion error before its file is asked for.
    void Comando6(const uint8_t* options);

    ReportImport& Import() { return import_; }
    const std::string& ExeDir() const { return exeDir_; }

private:
    void DataFile(ReportRequest request, std::string rest);
    void Produce(const ReportRequest& request);

    ReportState& reports_;
    std::string exeDir_;
    const std::string& printerName_;
    MessagePanel& panel_;
    Hooks hooks_;
    ReportImport import_;
};

// The host's decimal size (sign allowed, spaces around it ignored); raises std::invalid_argument
// with the usual conversion message when the text is not one.
long ReportFileSize(const std::string& text);

} // namespace vaz
