// Raw print documents on the CUPS spooler: default printer, open and close, documents, printer list.
#include "services/RAWPrinting.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <cups/cups.h>

#include "base/LateLibrary.h"

namespace vaz {
namespace {

constexpr const char* kNoDefaultPrinter = "Impressora padrão (default) não encontrada.";
constexpr const char* kPrintFailed = "Erro ao imprimir o documento.";
constexpr int kConnectTimeoutMs = 30000;
constexpr size_t kMaxQueueName = 127;

// libcups is opened when printing is first asked for (see LateLibrary.h).
#define VAZ_CUPS_FUNCTIONS(F)                                                                            \
    F(cupsCancelJob2) F(cupsCreateJob) F(cupsDoRequest) F(cupsEncryption) F(cupsFinishDocument)        \
    F(cupsFreeDests) F(cupsGetNamedDest) F(cupsLastError) F(cupsServer) F(cupsStartDocument) F(cupsUser) \
    F(cupsWriteRequestData) F(httpAssembleURIf) F(httpClose) F(httpConnect2) F(ippAddString) F(ippDelete) \
    F(ippFindAttribute) F(ippFindNextAttribute) F(ippGetString) F(ippNewRequest) F(ippPort)
VAZ_LATE_TABLE(CupsFunctions, Cups, VAZ_CUPS_FUNCTIONS, VAZ_CUPS_SONAME)

// The table, where a scheduler connection or a document shows that libcups is open.
const CupsFunctions& Api() {
    return *Cups();
}

struct HttpCloser {
    void operator()(http_t* http) const { Api().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
    void operator()(ipp_t* ipp) const { Api().ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

// A fresh connection to the scheduler libcups is configured for (a path means its local socket).
// Without libcups no scheduler can be reached, which every caller already handles.
Connection ConnectToScheduler() {
    if (Cups() == nullptr) return nullptr;
    const CupsFunctions& cups = Api();
    return Connection(cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                        kConnectTimeoutMs, nullptr));
}

std::string UnavailableMessage(const std::string& name) {
    return "A impressora \"" + name + "\" não está disponível.";
}

// The characters CUPS refuses in a queue name. The name comes from the user's profile, so it is
// checked before it becomes part of a request path.
bool IsQueueName(const std::string& name) {
    if (name.empty() || name.size() > kMaxQueueName) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c == 0x7F) return false;
        if (std::strchr("/\\'\"?#", c) != nullptr) return false;
    }
    return true;
}

// Sends `request` and keeps the answer only when the scheduler accepted it.
IppMessage Ask(http_t* http, ipp_t* request) {
    IppMessage answer(Api().cupsDoRequest(http, request, "/"));
    if (answer && Api().cupsLastError() > IPP_STATUS_OK_CONFLICTING) answer.reset();
    return answer;
}

bool SchedulerKnows(const std::string& name) {
    Connection http = ConnectToScheduler();
    if (!http) return false;
    char uri[HTTP_MAX_URI];
    Api().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", Api().ippPort(),
                     "/printers/%s", name.c_str());
    ipp_t* request = Api().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Api().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    Api().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                       Api().cupsUser());
    Api().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    return Ask(http.get(), request) != nullptr;
}

const char* OrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// Best effort: a job created but never given its document would otherwise wait in the queue.
void CancelJob(const std::string& printer, int jobId) {
    Connection http = ConnectToScheduler();
    if (http) Api().cupsCancelJob2(http.get(), printer.c_str(), jobId, 0);
}

} // namespace

RAWPrinting::~RAWPrinting() {
    CloseRAWPrinter();
}

std::string RAWPrinting::GetDefaultPrinterName() const {
    std::string name;
    if (Connection http = ConnectToScheduler()) {
        if (cups_dest_t* dest = Api().cupsGetNamedDest(http.get(), nullptr, nullptr)) {
            if (dest->name) name = dest->name;
            Api().cupsFreeDests(1, dest);
        }
    }
    if (name.empty()) throw ERAWPrintErrorPrinterName(kNoDefaultPrinter);
    return name;
}

bool RAWPrinting::OpenRAWPrinter(const std::string& name) {
    CloseRAWPrinter();
    const std::string target = name.empty() ? GetDefaultPrinterName() : name;
    if (!IsQueueName(target) || !SchedulerKnows(target))
        throw ERAWPrintErrorPrinterName(UnavailableMessage(target));
    printer_ = target;
    open_ = true;
    return true;
}

// One document at a time, as on a spooler handle: a second start while one is open fails and
// leaves the open one untouched.
void RAWPrinting::StartRAWDocument(const std::string& documentName, const std::string& mimeType) {
    RequireOpenPrinter();
    if (document_) throw ERAWPrintError(kPrintFailed);
    Connection http = ConnectToScheduler();
    if (!http) throw ERAWPrintError(kPrintFailed);
    const int job = Api().cupsCreateJob(http.get(), printer_.c_str(), OrNull(documentName), 0, nullptr);
    if (job <= 0) throw ERAWPrintError(kPrintFailed);
    const char* format = mimeType.empty() ? CUPS_FORMAT_RAW : mimeType.c_str();
    if (Api().cupsStartDocument(http.get(), printer_.c_str(), job, OrNull(documentName), format, 1) !=
        HTTP_STATUS_CONTINUE) {
        http.reset();
        CancelJob(printer_, job);
        throw ERAWPrintError(kPrintFailed);
    }
    jobId_ = job;
    document_ = http.release();
}

void RAWPrinting::WriteRAWData(std::string_view buffer) {
    RequireOpenDocument();
    Write(buffer.data(), std::min(buffer.find('\0'), buffer.size()));
}

void RAWPrinting::WriteDocumentData(std::string_view data) {
    RequireOpenDocument();
    Write(data.data(), data.size());
}

void RAWPrinting::Write(const char* data, size_t length) {
    if (length == 0) return;
    if (Api().cupsWriteRequestData(document_, data, length) != HTTP_STATUS_CONTINUE)
        throw ERAWPrintError(kPrintFailed);
}

// The connection goes whatever the answer: a document that failed to end cannot be resumed.
void RAWPrinting::EndRAWDocument() {
    RequireOpenDocument();
    const ipp_status_t status = Api().cupsFinishDocument(document_, printer_.c_str());
    DropDocument();
    if (status > IPP_STATUS_OK_CONFLICTING) throw ERAWPrintError(kPrintFailed);
}

void RAWPrinting::CloseRAWPrinter() {
    if (document_) {
        Api().cupsFinishDocument(document_, printer_.c_str());
        DropDocument();
    }
    open_ = false;
}

std::vector<std::string> RAWPrinting::GetPrinterList() const {
    std::vector<std::string> names;
    Connection http = ConnectToScheduler();
    if (!http) return names;
    ipp_t* request = Api().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    Api().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    IppMessage answer = Ask(http.get(), request);
    if (!answer) return names;
    for (ipp_attribute_t* attr = Api().ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME); attr;
         attr = Api().ippFindNextAttribute(answer.get(), "printer-name", IPP_TAG_NAME)) {
        if (const char* value = Api().ippGetString(attr, 0, nullptr)) names.emplace_back(value);
    }
    return names;
}

void RAWPrinting::RequireOpenPrinter() const {
    if (!open_) throw ERAWPrintError(kPrintFailed);
}

void RAWPrinting::RequireOpenDocument() const {
    if (!open_ || !document_) throw ERAWPrintError(kPrintFailed);
}

void RAWPrinting::DropDocument() {
    Api().httpClose(document_);
    document_ = nullptr;
}

} // namespace vaz
