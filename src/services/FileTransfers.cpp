// Commands 8 and 9: local files opened and closed, the panel, the boxes and the status around an exchange.
#include "services/FileTransfers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/Cp1252.h"
#include "base/FrontEnd.h"
#include "link/Transmitter.h"
#include "services/TransferPanel.h"
#include "station/FindFileIgnoringCase.h"

namespace vaz {
namespace {

constexpr uint8_t kFieldSeparator = 0x04;
constexpr size_t kMaxSizeText = 200;
constexpr size_t kMaxHostName = 200;

const char* const kHostCannotOpen = "Erro de OPEN no HOST !!!";
const char* const kWriteFailed = "Erro de gravação !!!";
const char* const kConnectionEnded = "Conexão encerrada durante a transferência !!!";

// The data of command 8 or 9: from the fourth byte after the command word, or the command's
// terminating zero when it ends earlier.
const uint8_t* DataOf(const uint8_t* command) {
    for (int i = 0; i < 4; ++i)
        if (command[i] == 0) return command + i;
    return command + 4;
}

std::string SystemError(int error) {
    return std::strerror(error);
}

// Opens a file for one direction: only regular files (and character devices such as /dev/null
// when writing), never waiting on a pipe the host may have named. -1 with errno set on failure.
int OpenLocal(const std::string& path, bool forWriting) {
    const int flags = (forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode) && !(forWriting && S_ISCHR(st.st_mode)))
        refusal = EINVAL;
    if (refusal == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) refusal = errno;
    if (refusal != 0) {
        ::close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, std::string& error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = SystemError(errno);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long ReadBlock(int fd, uint8_t* data, size_t size, std::string& error) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = SystemError(errno);
            return -1;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

// Closes fd; the system's text when the close reported a failure (data that never reached the
// disk), empty otherwise.
std::string CloseLocal(int fd) {
    if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return {};
    return SystemError(errno);
}

uint64_t FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

} // namespace

int64_t DeclaredSize(const std::string& text) {
    const std::string conversionError = "'" + Cp1252ToUtf8(text) + "' is not a valid integer value";
    size_t i = 0;
    size_t end = text.size();
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == end) throw std::invalid_argument(conversionError);
    int64_t value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') throw std::invalid_argument(conversionError);
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            throw std::invalid_argument(conversionError);
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::vector<std::string> CommandFields(const uint8_t* data) {
    std::vector<std::string> fields(1);
    for (const uint8_t* p = data; *p != 0; ++p) {
        if (*p == kFieldSeparator)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(*p);
    }
    return fields;
}

FileTransfers::FileTransfers(TransferParts parts, FrontEnd& frontEnd, TransferPanel& panel,
                             Transmitter& transmitter, FileExchange& exchange, std::string home)
    : parts_(parts), frontEnd_(frontEnd), panel_(panel), transmitter_(transmitter), exchange_(exchange),
      home_(std::move(home)) {}

std::optional<std::string> FileTransfers::LocalPath(const std::string& hostPath) const {
    return LocalPathOf(hostPath, HostPathRoots{parts_.startup.ExeDir, home_});
}

void FileTransfers::SendStatus(const uint8_t (&status)[4]) {
    transmitter_.Transmite(1, parts_.link.TerminalNumber(), status, sizeof status);
}

void FileTransfers::Cmd_RX_arquivo(const uint8_t* command) {
    std::vector<std::string> fields = CommandFields(DataOf(command));
    fields.resize(3);
    const int64_t size = DeclaredSize(fields[2].substr(0, kMaxSizeText));
    const std::optional<std::string> local = LocalPath(fields[0]);
    FileRequest request;
    request.hostName = fields[1];
    request.localPath = local.value_or(Cp1252ToUtf8(fields[0]));
    request.declaredSize = size;
    if (!local) {
        frontEnd_.ShowBox(BoxKind::Error, "Erro ao abrir o arquivo " + request.localPath + " !!!");
        SendStatus(kTransferFailed);
        return;
    }
    ReceiveFile(std::move(request), {});
}

void FileTransfers::ReceiveFile(FileRequest request, std::function<void(TransferEnd)> done) {
    TransferPanel& panel = request.panel ? *request.panel : panel_;
    panel.SetGauge(0, request.declaredSize > 0 ? static_cast<uint64_t>(request.declaredSize) : 0);
    const int fd = OpenLocal(request.localPath, true);
    if (fd < 0) {
        frontEnd_.ShowBox(BoxKind::Error, "Erro ao abrir o arquivo " + request.localPath + " !!!");
        SendStatus(kTransferFailed);
        if (done) done(TransferEnd::OpenFailed);
        return;
    }
    panel.ShowTransfer(request.message.empty() ? "Recebendo " + request.localPath : request.message);
    const uint64_t maximum = request.declaredSize > 0 ? static_cast<uint64_t>(request.declaredSize) : 0;
    FileExchange::Receiving receiving;
    receiving.hostName = request.hostName;
    receiving.write = [fd](const uint8_t* data, size_t size, std::string& error) {
        return WriteAll(fd, data, size, error);
    };
    receiving.progress = [&panel, maximum, progress = request.progress](uint64_t count) {
        panel.SetGauge(count, maximum);
        if (progress) progress(count);
    };
    exchange_.Receive(std::move(receiving),
                      [this, fd, &panel, done = std::move(done)](ExchangeEnd end, const std::string& detail) {
                          EndReception(end, detail, fd, panel, done);
                      });
}

void FileTransfers::EndReception(ExchangeEnd end, const std::string& detail, int fd, TransferPanel& panel,
                                 const std::function<void(TransferEnd)>& done) {
    const std::string closeError = CloseLocal(fd);
    panel.HideTransfer();
    TransferEnd result = TransferEnd::Complete;
    switch (end) {
    case ExchangeEnd::Complete:
    case ExchangeEnd::Cancelled:
        if (!closeError.empty()) {
            // The last blocks never reached the disk: the file is not what the host sent.
            SendStatus(kTransferFailed);
            frontEnd_.ShowBox(BoxKind::Error, std::string(kWriteFailed) + "\r" + closeError);
            result = TransferEnd::WriteFailed;
            break;
        }
        SendStatus(kTransferDone);
        result = end == ExchangeEnd::Complete ? TransferEnd::Complete : TransferEnd::Cancelled;
        break;
    case ExchangeEnd::HostCannotOpen:
        SendStatus(kTransferFailed);
        frontEnd_.ShowBox(BoxKind::Error, kHostCannotOpen);
        result = TransferEnd::HostCannotOpen;
        break;
    case ExchangeEnd::WriteFailed:
        frontEnd_.ShowBox(BoxKind::Error, std::string(kWriteFailed) + (detail.empty() ? "" : "\r" + detail));
        result = TransferEnd::WriteFailed;
        break;
    case ExchangeEnd::ReadFailed: // not a receiving end
    case ExchangeEnd::ConnectionEnded:
        ConnectionLost();
        result = TransferEnd::ConnectionEnded;
        break;
    }
    if (done) done(result);
}

void FileTransfers::Cmd_TX_arquivo(const uint8_t* command) {
    std::vector<std::string> fields = CommandFields(DataOf(command));
    fields.resize(2);
    const std::string hostName = fields[1].substr(0, kMaxHostName);
    const std::optional<std::string> local = LocalPath(fields[0]);
    std::string path = local.value_or(Cp1252ToUtf8(fields[0]));
    int fd = -1;
    int error = EINVAL;
    if (local) {
        // The host's names come from a system where letter case does not matter.
        if (::access(path.c_str(), F_OK) != 0)
            if (auto found = FindFileIgnoringCase("", path)) path = *found;
        fd = OpenLocal(path, false);
        error = errno;
    }
    if (fd < 0) {
        frontEnd_.ShowBox(BoxKind::Error,
                          "(" + std::to_string(error) + ") Erro ao abrir o arquivo " + path + " !!!");
        SendStatus(kTransferFailed);
        return;
    }
    const uint64_t maximum = FileSize(fd);
    panel_.SetGauge(0, maximum);
    panel_.ShowTransfer("Transmitindo " + path);
    FileExchange::Sending sending;
    sending.hostName = hostName;
    sending.read = [fd](uint8_t* data, size_t size, std::string& err) {
        return ReadBlock(fd, data, size, err);
    };
    sending.progress = [this, maximum](uint64_t count) { panel_.SetGauge(count, maximum); };
    exchange_.Send(std::move(sending), [this, fd, path](ExchangeEnd end, const std::string& detail) {
        EndSending(end, detail, fd, path);
    });
}

void FileTransfers::EndSending(ExchangeEnd end, const std::string& detail, int fd, const std::string& path) {
    CloseLocal(fd); // only read: nothing of the file depends on the close
    panel_.HideTransfer();
    switch (end) {
    case ExchangeEnd::Complete:
    case ExchangeEnd::Cancelled:
        SendStatus(kTransferDone);
        break;
    case ExchangeEnd::HostCannotOpen:
        SendStatus(kTransferFailed);
        frontEnd_.ShowBox(BoxKind::Error, kHostCannotOpen);
        break;
    case ExchangeEnd::ReadFailed:
        // The host has been told the file ended (kind 4); the status says it is not whole.
        SendStatus(kTransferFailed);
        frontEnd_.ShowBox(BoxKind::Error, "Erro de leitura do arquivo " + path + " !!!\r" + detail);
        break;
    case ExchangeEnd::WriteFailed: // not a sending end
    case ExchangeEnd::ConnectionEnded:
        ConnectionLost();
        break;
    }
}

void FileTransfers::ConnectionLost() {
    frontEnd_.ShowBox(BoxKind::Error, kConnectionEnded);
}

} // namespace vaz
