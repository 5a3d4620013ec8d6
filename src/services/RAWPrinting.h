// Raw print documents on the CUPS spooler: default printer, open and close, documents, printer list.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

typedef struct _http_s http_t; // libcups' connection; cups.h stays out of our headers

namespace vaz {

// A document could not be started, written or ended. Messages are UTF-8.
class ERAWPrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No default printer is defined, or the named printer is not available.
class ERAWPrintErrorPrinterName : public ERAWPrintError {
public:
    using ERAWPrintError::ERAWPrintError;
};

// The program's one printer connection (tests may create their own). The bytes of a document
// reach the printer unchanged: printer control codes are the host's business.
//
// CUPS has no printer handle, so "open" is our own state: the name was checked against the
// scheduler and document operations may use it. Each document has its own connection to the
// scheduler, so a document left open (a broken connection, a failed end) cannot spoil the next.
// The scheduler is the one libcups finds by itself (CUPS_SERVER, client.conf, the local socket).
class RAWPrinting {
public:
    RAWPrinting() = default;
    ~RAWPrinting();
    RAWPrinting(const RAWPrinting&) = delete;
    RAWPrinting& operator=(const RAWPrinting&) = delete;

    // The user's default destination (LPDEST/PRINTER, lpoptions, then the scheduler's default).
    // Raises ERAWPrintErrorPrinterName when there is none.
    std::string GetDefaultPrinterName() const;

    // Opens `name`, or the default printer when `name` is empty. Returns true; raises
    // ERAWPrintErrorPrinterName when the scheduler does not know the printer. A failed open
    // leaves the printer closed.
    bool OpenRAWPrinter(const std::string& name);

    // Starts a raw job named `documentName` (UTF-8) on the open printer. `mimeType` names the
    // document's format when it is not raw printer data (a laid-out report goes as
    // "application/pdf", which a queue with a driver converts for its printer).
    void StartRAWDocument(const std::string& documentName, const std::string& mimeType = {});

    // Writes the bytes of `buffer` before its first zero byte (all of it when it holds none);
    // never reads past the view. An empty write is valid and sends nothing, since a zero-length
    // chunk would end the document on the wire.
    void WriteRAWData(std::string_view buffer);

    // Writes every byte of `data`, zero bytes included (a PDF document's data).
    void WriteDocumentData(std::string_view data);

    // Ends the current document, which the spooler then prints.
    void EndRAWDocument();

    // Closes the printer; never fails. A document still open is ended first so that the data
    // already sent is printed rather than lost.
    void CloseRAWPrinter();

    // Names of the scheduler's printers and classes, in the scheduler's order; empty when the
    // scheduler cannot be reached.
    std::vector<std::string> GetPrinterList() const;

    bool IsOpen() const { return open_; }
    bool IsDocumentOpen() const { return document_ != nullptr; }
    // The name last opened; kept after close.
    const std::string& PrinterName() const { return printer_; }
    // The spooler's id of the last document started (0 before any).
    int JobId() const { return jobId_; }

private:
    void Write(const char* data, size_t length);
    void RequireOpenPrinter() const;
    void RequireOpenDocument() const;
    void DropDocument();

    std::string printer_;
    bool open_ = false;
    http_t* document_ = nullptr;
    int jobId_ = 0;
};

} // namespace vaz
