// The report viewer's logic: one capture's pages, navigation, raw print, save and close.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "services/CaptureFile.h"
#include "services/ReportPages.h"

namespace vaz {

class FrontEnd;
class RAWPrinting;

inline constexpr const char* kReportNotFound = "Relatório não encontrado !!!";
inline constexpr const char* kReportSaveFailed = "Salva do relatório falhou !!!";
inline constexpr const char* kReportDocumentName = "Relatório - KRN";

// What TFrmRelato shows and does, without a window. Main thread only.
//
// The viewer keeps its capture file open from loading to closing and reads every page, print
// and copy through it: the report it shows is the one it prints and saves, even when a later
// report has put a new file under the same name. Only the page offsets are kept in memory.
class TextReport {
public:
    TextReport(std::string capturePath, FrontEnd& frontEnd, RAWPrinting& printer);

    // FormShow's loading: opens the capture and finds its pages, the first one current. A
    // capture that cannot be opened shows "Relatório não encontrado !!!" and leaves the viewer
    // without pages (false). A read error raises ReportIoError.
    bool Load();

    size_t PageCount() const { return pages_.Count(); }
    // The current page, 0-based; 0 when there are none.
    size_t Current() const { return current_; }
    void First();
    void Prior();
    void Next();
    void Last();
    // The page counter: "3/12" on the third of twelve pages, "0/0" without pages.
    std::string Counter() const;
    // The current page's bytes (code page 1252) without the hidden control bytes; line ends as
    // in the report. Empty without pages. A read error raises ReportIoError.
    std::string PageText() const;

    // Prints the capture's bytes unchanged as a raw document on the open printer. A host print
    // document still open on the printer is not interrupted: the user is told
    // "Impressora ocupada !!!" and nothing is printed. Printer errors are ERAWPrintError.
    void Imprimir();

    // Copies the capture to path, replacing a file that is there; "Salva do relatório falhou
    // !!!" when that fails. A failed copy leaves the file that was at path as it was.
    bool Salvar(const std::string& path);

    // Fechar: from now on the viewer may close. The capture file is deleted if its name still
    // refers to this viewer's capture (a later report may have made a new one).
    void Fechar();

    // Any request to close (FormCloseQuery): the viewer stops pulling the focus back.
    void CloseQuery() { pullsFocus_ = false; }
    bool PullsFocus() const { return pullsFocus_; }
    bool CloseRequested() const { return closeRequested_; }

    bool HasCapture() const { return file_.has_value(); }
    const std::string& CapturePath() const { return path_; }

private:
    std::string path_;
    FrontEnd& frontEnd_;
    RAWPrinting& printer_;
    std::optional<CaptureFile> file_;
    ReportPages pages_;
    size_t current_ = 0;
    bool closeRequested_ = false;
    bool pullsFocus_ = true;
};

} // namespace vaz
