// The report viewer's logic: one capture's pages, navigation, raw print, save and close.
#include "services/TextReport.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/FrontEnd.h"
#include "services/PrintJobs.h"
#include "services/RAWPrinting.h"

namespace vaz {

namespace {

constexpr size_t kReadBlock = 256 * 1024;

// Writes all of [data, data + n) to fd; false on failure.
bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

TextReport::TextReport(std::string capturePath, FrontEnd& frontEnd, RAWPrinting& printer)
    : path_(std::move(capturePath)), frontEnd_(frontEnd), printer_(printer) {}

bool TextReport::Load() {
    file_ = CaptureFile::OpenForReading(path_);
    pages_ = ReportPages();
    current_ = 0;
    if (!file_) {
        frontEnd_.ShowBox(BoxKind::Error, kReportNotFound);
        return false;
    }
    std::vector<uint8_t> block(kReadBlock);
    uint64_t offset = 0;
    for (;;) {
        const size_t n = file_->ReadAt(offset, block.data(), block.size());
        if (n == 0) break;
        pages_.Feed(block.data(), n);
        offset += n;
    }
    pages_.Finish();
    return true;
}

void TextReport::First() {
    current_ = 0;
}

void TextReport::Prior() {
    if (current_ > 0) --current_;
}

void TextReport::Next() {
    if (current_ + 1 < PageCount()) ++current_;
}

void TextReport::Last() {
    current_ = PageCount() == 0 ? 0 : PageCount() - 1;
}

std::string TextReport::Counter() const {
    const size_t shown = PageCount() == 0 ? 0 : current_ + 1;
    return std::to_string(shown) + "/" + std::to_string(PageCount());
}

std::string TextReport::PageText() const {
    if (!file_ || PageCount() == 0) return {};
    const PageSpan& span = pages_.Page(current_);
    std::string raw(static_cast<size_t>(span.end - span.begin), '\0');
    const size_t n = file_->ReadAt(span.begin, reinterpret_cast<uint8_t*>(raw.data()), raw.size());
    raw.resize(n);
    return ReportPages::Visible(raw);
}

void TextReport::Imprimir() {
    if (!file_) {
        frontEnd_.ShowBox(BoxKind::Error, kReportNotFound);
        return;
    }
    if (printer_.IsDocumentOpen()) {
        frontEnd_.ShowBox(BoxKind::Error, kPrinterBusy);
        return;
    }
    printer_.StartRAWDocument(kReportDocumentName);
    try {
        std::vector<uint8_t> block(kReadBlock);
        uint64_t offset = 0;
        for (;;) {
            const size_t n = file_->ReadAt(offset, block.data(), block.size());
            if (n == 0) break;
            offset += n;
            // The spooler layer writes up to a zero byte; a report carries none, but a file
            // that does is printed around them rather than cut short.
            std::string_view rest(reinterpret_cast<const char*>(block.data()), n);
            while (!rest.empty()) {
                const size_t zero = rest.find('\0');
                printer_.WriteRAWData(rest.substr(0, zero));
                if (zero == std::string_view::npos) break;
                rest.remove_prefix(zero + 1);
            }
        }
    } catch (...) {
        // The document cannot take more data; what went out is ended rather than left open.
        try {
            printer_.EndRAWDocument();
        } catch (...) {
        }
        throw;
    }
    printer_.EndRAWDocument();
}

bool TextReport::Salvar(const std::string& path) {
    bool ok = file_.has_value();
    std::string temp;
    if (ok) {
        // The copy is written beside its destination and renamed over it once whole.
        temp = DirectoryOf(path) + "/.vazavovu-salva-XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        ok = fd >= 0;
        if (ok) {
            try {
                std::vector<uint8_t> block(kReadBlock);
                uint64_t offset = 0;
                for (;;) {
                    const size_t n = file_->ReadAt(offset, block.data(), block.size());
                    if (n == 0) break;
                    offset += n;
                    if (!WriteAll(fd, block.data(), n)) {
                        ok = false;
                        break;
                    }
                }
            } catch (const ReportIoError&) {
                ok = false;
            }
            // mkostemp makes the file private; a saved report gets the usual permissions.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ok = ::fchmod(fd, 0666 & ~mask) == 0 && ok;
            ok = ::close(fd) == 0 && ok;
            ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
            if (!ok) ::unlink(temp.c_str());
        }
    }
    if (!ok) frontEnd_.ShowBox(BoxKind::Plain, kReportSaveFailed);
    return ok;
}

void TextReport::Fechar() {
    closeRequested_ = true;
    if (file_ && file_->IsNamed(path_)) ::unlink(path_.c_str());
}

} // namespace vaz
