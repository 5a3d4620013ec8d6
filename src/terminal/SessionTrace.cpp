// The diagnostic trace file: see SessionTrace.h for its lines.
#include "terminal/SessionTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "fields/KeyCodes.h"
#include "screen/RecordDispatcher.h"
#include "station/ProfileFile.h"
#include "station/Settings.h"

namespace vaz {

namespace {

std::string Hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// "HH:MM:SS.mmm" of the wall clock, local time.
std::string TimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

std::string Today() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// One quoted argument: printable ASCII as it is (quote and backslash escaped), any other byte as \xNN.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x" + Hex2(b);
        }
    }
    return out + "\"";
}

// The file exchange's records (kinds 4, 6, 7 and 21 travel in the file queue).
bool FileSelector(char selector) { return selector == 'F' || selector == 'f'; }

// The 8-byte blank-padded item at `at` of the login, trailing blanks dropped.
std::string LoginPart(std::string_view login, size_t at) {
    std::string part(login.substr(at, 8));
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    return part;
}

} // namespace

TraceOptions ReadTraceOptions(const ProfileFile& profile, const std::string& exeDir, const char* envPath,
                              const char* envFull) {
    TraceOptions options;
    if (envPath != nullptr && *envPath != '\0') {
        options.path = envPath;
    } else {
        options.path = profile.ReadString(kSection, "Rastro", "");
        if (!options.path.empty() && options.path.front() != '/') options.path = exeDir + options.path;
    }
    options.fullPayloads = (envFull != nullptr && std::string(envFull) == "1") ||
                           profile.ReadString(kSection, "RastroCompleto", "0") == "1";
    return options;
}

std::string SessionTrace::Arguments(std::string_view bytes) {
    std::string out;
    bool inQuote = false;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        const bool printable = b >= 0x20 && b < 0x7F;
        if (printable) {
            if (!inQuote) {
                if (!out.empty()) out += ' ';
                out += '"';
                inQuote = true;
            }
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        } else {
            if (inQuote) {
                out += '"';
                inQuote = false;
            }
            if (!out.empty()) out += ' ';
            out += Hex2(b);
        }
    }
    if (inQuote) out += '"';
    return out;
}

SessionTrace::SessionTrace(TraceOptions options) : options_(std::move(options)) {
    if (options_.path.empty()) throw std::runtime_error("Nenhum arquivo de rastro");
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFile(true);
    WriteHeader();
}

SessionTrace::~SessionTrace() {
    if (fd_ >= 0) ::close(fd_);
}

// Appends to (or, after a rotation, begins) the file: never through a symbolic link, only a
// regular file, readable by its owner alone.
void SessionTrace::OpenFile(bool append) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(options_.path.c_str(), flags, 0600);
    if (fd < 0) throw std::runtime_error(options_.path + ": " + std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error(options_.path + ": não é um arquivo comum");
    }
    if ((st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::runtime_error(options_.path + ": " + std::strerror(err));
    }
    // Writes block again: the flag only kept the open from waiting on a FIFO.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    if (!append) size_ = 0;
}

void SessionTrace::WriteHeader() {
    WriteLocked("# vazavovu session trace " + Today());
    WriteLocked("! format " + std::to_string(kFormat));
    WriteLocked("! masked");
}

bool SessionTrace::Writing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

void SessionTrace::Write(const std::string& directive) {
    std::lock_guard<std::mutex> lock(mutex_);
    WriteLocked(directive);
}

void SessionTrace::WriteLocked(const std::string& directive) {
    if (fd_ < 0) return;
    const std::string line = directive + "   # " + TimeOfDay() + "\n";
    if (size_ > 0 && size_ + line.size() > options_.sizeLimit) {
        // The previous file is kept beside the new one; the new one starts with its own header.
        ::close(fd_);
        fd_ = -1;
        if (::rename(options_.path.c_str(), (options_.path + ".1").c_str()) != 0) return;
        try {
            OpenFile(false);
        } catch (const std::exception&) {
            return;
        }
        WriteHeader();
        WriteLocked("# continued from " + options_.path + ".1");
    }
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        done += static_cast<size_t>(n);
    }
    size_ += line.size();
}

std::string SessionTrace::Summary(std::string_view what, std::string_view bytes) const {
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(bytes)));
    return "# " + std::string(what) + ": kind " + Hex2(bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0])) + ", " +
           std::to_string(bytes.size()) + " bytes, fnv1a-64 " + hash;
}

void SessionTrace::Connected(const std::string& terminalId, std::string_view login, uint8_t transmitEsc,
                             uint8_t transmitPlus) {
    Write("! connect " + Quoted(terminalId));
    if (login.size() >= 16) {
        const std::string password(LoginPart(login, 8).size(), '*');
        Write("! autologin " + Quoted(LoginPart(login, 0)) + " " + Quoted(password));
    }
    std::string keys = "! transmit";
    if (transmitEsc != 0) keys += " esc";
    if (transmitPlus != 0) keys += " plus";
    Write(keys);
}

void SessionTrace::ConnectionEnded() {
    Write("# connection ended");
}

void SessionTrace::KeyPressed(uint8_t key) {
    switch (key) {
    case kKeyEsc: Write("K Esc"); return;
    case kKeyEnter: Write("K Enter"); return;
    case kKeyBackspace: Write("K Backspace"); return;
    default: break;
    }
    const bool printable = key >= 0x20 && key < 0x7F;
    Write("K " + (printable ? Quoted(std::string(1, static_cast<char>(key))) : Hex2(key)));
}

void SessionTrace::SecretKeyPressed() {
    Write("K \"*\"");
}

void SessionTrace::SecretKeyRefused() {
    Write("# a key the hidden field refused");
}

void SessionTrace::KeyReleased(int keyCode, unsigned shift) {
    std::string name = "Other";
    if (keyCode >= kKeyCodeF1 && keyCode <= kKeyCodeF12) name = "F" + std::to_string(keyCode - kKeyCodeF1 + 1);
    if (keyCode == kKeyCodeUp) name = "Up";
    if (keyCode == kKeyCodeDown) name = "Down";
    if (keyCode == kKeyCodeH) name = "H";
    if ((shift & kShiftShift) != 0) name += " shift";
    if ((shift & kShiftAlt) != 0) name += " alt";
    if ((shift & kShiftCtrl) != 0) name += " ctrl";
    Write("U " + name);
}

void SessionTrace::TextCommitted(std::string_view text) {
    Write("T " + Quoted(text));
}

void SessionTrace::FocusMoved(int field) {
    Write("! focus " + std::to_string(field));
}

void SessionTrace::Selected(int start, int end) {
    Write("! select " + std::to_string(start) + " " + std::to_string(end));
}

void SessionTrace::RecordTaken(char selector, const uint8_t* record, size_t length) {
    const std::string_view bytes(reinterpret_cast<const char*>(record), length);
    if (FileSelector(selector)) {
        Write(options_.fullPayloads ? "# file record " + Arguments(bytes) : Summary("file record", bytes));
        return;
    }
    // A text report block: its data is the report, not the session.
    const bool reportBlock = length > 4 && RecordDispatcher::Ver_comando(record + 4) == HostCommand::ReportData;
    if (reportBlock && !options_.fullPayloads) {
        Write(Summary("R text report block", bytes));
        return;
    }
    Write("R " + Arguments(bytes));
}

void SessionTrace::FrameSent(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len,
                             std::span<const SecretRange> secrets, bool keepAlive) {
    if (keepAlive) {
        Write("# keep-alive answered");
        return;
    }
    const std::string payload =
        std::string(tag) + MaskSecrets(std::string_view(reinterpret_cast<const char*>(data), data ? len : 0), secrets);
    const std::string frame = std::string(1, static_cast<char>(kind)) + payload;
    if (kind != 1 && !options_.fullPayloads) {
        Write(Summary("> file exchange frame", frame));
        return;
    }
    Write("> " + Arguments(frame));
}

} // namespace vaz
