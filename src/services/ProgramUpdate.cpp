// The program update: download beside the program, checks, the swap by renames, and the restart.
#include "services/ProgramUpdate.h"

#include <elf.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/FrontEnd.h"
#include "base/LateLibrary.h"
#include "link/Transmitter.h"
#include "services/FileTransfers.h"
#include "services/ProcessStart.h"
#include "services/TransferPanel.h"
#include "station/ProfileFile.h"
#include "station/Settings.h"

namespace vaz {
namespace {

// libsodium is opened for the first signed update (see base/LateLibrary.h).
#define VAZ_SODIUM_FUNCTIONS(F) F(sodium_init) F(sodium_hex2bin) F(crypto_sign_verify_detached)
VAZ_LATE_TABLE(SodiumFunctions, Sodium, VAZ_SODIUM_FUNCTIONS, VAZ_SODIUM_SONAME)

constexpr size_t kMaxSizeText = 200;
constexpr size_t kMaxSignatureFile = 1024;

const char* const kUpdating = "... ATUALIZANDO O PROGRAMA - Aguarde ...";
const char* const kCannotCreate = "Erro ao abrir o programa VAZAVOVU !!!";
const char* const kHostCannotOpen = "Erro de OPEN no HOST !!!";
const char* const kWriteFailed = "Erro de gravação !!!";
const char* const kConnectionEnded = "Conexão encerrada durante a atualização do programa !!!";
const char* const kBadSignature =
    "Assinatura do programa ausente ou inválida !!!\rO programa atual foi mantido.";
const char* const kNotAProgram = "O programa recebido não é válido !!!\rO programa atual foi mantido.";
const char* const kCannotInstall =
    "Não foi possível instalar o programa recebido !!!\rO programa atual foi mantido.";
const char* const kCannotStart =
    "Não foi possível iniciar o programa atualizado !!!\rO programa anterior foi restaurado.";
const char* const kBadKey = "Chave de atualização inválida !!!";

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > limit) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

// size raw bytes, or twice as many hexadecimal digits (blanks and line ends around them ignored).
std::optional<std::vector<uint8_t>> RawOrHex(const std::vector<uint8_t>& bytes, size_t size) {
    if (bytes.size() == size) return bytes;
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    text.erase(0, start);
    if (text.size() != 2 * size) return std::nullopt;
    std::vector<uint8_t> out(size);
    size_t used = 0;
    const SodiumFunctions* sodium = Sodium();
    if (sodium == nullptr || sodium->sodium_hex2bin(out.data(), size, text.data(), text.size(), nullptr, &used, nullptr) != 0 ||
        used != size)
        return std::nullopt;
    return out;
}

bool SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

template <typename Header> std::optional<std::string> CheckHeaders(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < sizeof(Header)) return "cabeçalho incompleto";
    Header h;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.e_type != ET_EXEC && h.e_type != ET_DYN) return "não é um programa";
    const uint64_t size = bytes.size();
    if (h.e_phnum == 0 || h.e_phoff + uint64_t{h.e_phnum} * h.e_phentsize > size) return "arquivo incompleto";
    if (h.e_shoff != 0 && h.e_shoff + uint64_t{h.e_shnum} * h.e_shentsize > size) return "arquivo incompleto";
    return std::nullopt;
}

// The identity bytes and machine of the running program, which the new one must share.
struct MachineIdentity {
    uint8_t elfClass = 0;
    uint8_t data = 0;
    uint16_t machine = 0;
};

std::optional<MachineIdentity> IdentityOf(const uint8_t* bytes, size_t size) {
    if (size < EI_NIDENT + 4 || std::memcmp(bytes, ELFMAG, SELFMAG) != 0) return std::nullopt;
    MachineIdentity id{bytes[EI_CLASS], bytes[EI_DATA], 0};
    std::memcpy(&id.machine, bytes + EI_NIDENT + 2, sizeof id.machine); // e_machine in both classes
    return id;
}

const std::optional<MachineIdentity>& ThisMachine() {
    static const std::optional<MachineIdentity> id = [] {
        uint8_t head[EI_NIDENT + 4];
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::optional<MachineIdentity>();
        const bool ok = ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
        ::close(fd);
        return ok ? IdentityOf(head, sizeof head) : std::nullopt;
    }();
    return id;
}

} // namespace

ProgramUpdate::ProgramUpdate(UpdateParts parts, UpdateLinks links, std::string programFile)
    : parts_(parts), links_(std::move(links)), programFile_(std::move(programFile)) {}

ProgramUpdate::~ProgramUpdate() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::string ProgramUpdate::ProgramFile() const {
    if (!programFile_.empty()) return programFile_;
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return parts_.startup.ExeDir + "vazavovu";
    return std::string(path, static_cast<size_t>(n));
}

std::optional<std::string> ProgramUpdate::CheckExecutable(const std::vector<uint8_t>& bytes) {
    const auto& self = ThisMachine();
    const auto id = IdentityOf(bytes.data(), bytes.size());
    if (!id) return "não é um arquivo ELF";
    if (!self || id->elfClass != self->elfClass || id->data != self->data || id->machine != self->machine)
        return "feito para outra máquina";
    return id->elfClass == ELFCLASS64 ? CheckHeaders<Elf64_Ehdr>(bytes) : CheckHeaders<Elf32_Ehdr>(bytes);
}

void ProgramUpdate::Recebe_programa(const uint8_t* fields) {
    std::vector<std::string> f = CommandFields(fields);
    f.resize(2);
    const int64_t size = DeclaredSize(f[1].substr(0, kMaxSizeText));
    links_.panel.SetGauge(0, size > 0 ? static_cast<uint64_t>(size) : 0);
    const uint64_t maximum = size > 0 ? static_cast<uint64_t>(size) : 0;

    key_.reset();
    signature_.clear();
    const std::string keyFile =
        ProfileFile(parts_.startup.ExeDir + kProfileName).ReadString(kSection, kUpdateKeyEntry, "");
    if (!keyFile.empty()) {
        const std::string path = keyFile.front() == '/' ? keyFile : parts_.startup.ExeDir + keyFile;
        auto bytes = ReadWhole(path, 1024);
        if (bytes) key_ = RawOrHex(*bytes, crypto_sign_PUBLICKEYBYTES);
        if (!key_) {
            links_.frontEnd.ShowBox(BoxKind::Error, std::string(kBadKey) + "\r" + path);
            links_.desconecta();
            return;
        }
    }

    hostName_ = f[0];
    program_ = ProgramFile();
    temp_ = DirectoryOf(program_) + "/.vazavovu-atualizacao-XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temp_.clear();
        links_.frontEnd.ShowBox(BoxKind::Error, kCannotCreate);
        links_.desconecta();
        return;
    }
    links_.panel.ShowTransfer(kUpdating);
    FileExchange::Receiving receiving;
    receiving.hostName = hostName_;
    receiving.lastByteNotData = true;
    receiving.write = [this](const uint8_t* data, size_t n, std::string& error) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = std::strerror(errno);
                return false;
            }
            data += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    };
    receiving.progress = [this, maximum](uint64_t count) { links_.panel.SetGauge(count, maximum); };
    links_.exchange.Receive(std::move(receiving),
                            [this](ExchangeEnd end, const std::string& detail) { OnProgram(end, detail); });
}

void ProgramUpdate::OnProgram(ExchangeEnd end, const std::string& detail) {
    switch (end) {
    case ExchangeEnd::Complete:
        if (!key_) return Install();
        {
            FileExchange::Receiving receiving;
            receiving.hostName = hostName_ + ".sig";
            receiving.write = [this](const uint8_t* data, size_t n, std::string& error) {
                if (signature_.size() + n > kMaxSignatureFile) {
                    error = "assinatura longa demais";
                    return false;
                }
                signature_.insert(signature_.end(), data, data + n);
                return true;
            };
            links_.exchange.Receive(std::move(receiving),
                                    [this](ExchangeEnd sigEnd, const std::string&) { OnSignature(sigEnd); });
        }
        return;
    case ExchangeEnd::HostCannotOpen:
        // The connection stays: the host only could not find the program.
        links_.transmitter.Transmite(1, parts_.link.TerminalNumber(), kTransferFailed,
                                     sizeof kTransferFailed);
        links_.panel.HideTransfer();
        Discard();
        links_.frontEnd.ShowBox(BoxKind::Error, kHostCannotOpen);
        return;
    case ExchangeEnd::WriteFailed:
        links_.panel.HideTransfer();
        Discard();
        links_.desconecta();
        links_.frontEnd.ShowBox(BoxKind::Error,
                                std::string(kWriteFailed) + (detail.empty() ? "" : "\r" + detail));
        return;
    case ExchangeEnd::Cancelled:
        links_.panel.HideTransfer();
        Discard();
        links_.desconecta();
        return;
    case ExchangeEnd::ReadFailed:
    case ExchangeEnd::ConnectionEnded:
        links_.panel.HideTransfer();
        Discard();
        links_.frontEnd.ShowBox(BoxKind::Error, kConnectionEnded);
        return;
    }
}

void ProgramUpdate::OnSignature(ExchangeEnd end) {
    switch (end) {
    case ExchangeEnd::Complete:
        return Install();
    case ExchangeEnd::Cancelled:
        links_.panel.HideTransfer();
        Discard();
        links_.desconecta();
        return;
    case ExchangeEnd::ConnectionEnded:
    case ExchangeEnd::ReadFailed:
        links_.panel.HideTransfer();
        Discard();
        links_.frontEnd.ShowBox(BoxKind::Error, kConnectionEnded);
        return;
    case ExchangeEnd::HostCannotOpen:
    case ExchangeEnd::WriteFailed:
        return Fail(kBadSignature);
    }
}

void ProgramUpdate::Fail(const std::string& message) {
    links_.panel.HideTransfer();
    Discard();
    links_.desconecta();
    links_.frontEnd.ShowBox(BoxKind::Error, message);
}

void ProgramUpdate::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void ProgramUpdate::Install() {
    links_.panel.HideTransfer();
    links_.desconecta();
    std::vector<uint8_t> program;
    if (auto why = Verify(program)) {
        Discard();
        links_.frontEnd.ShowBox(BoxKind::Error, *why);
        return;
    }
    if (auto why = Swap()) {
        Discard();
        links_.frontEnd.ShowBox(BoxKind::Error, std::string(kCannotInstall) + "\r" + *why);
        return;
    }
    temp_.clear(); // it is the program now
    Restart();
}

std::optional<std::string> ProgramUpdate::Verify(std::vector<uint8_t>& program) {
    if (::fsync(fd_) != 0) return std::string(kCannotInstall) + "\r" + std::strerror(errno);
    const int closing = ::close(fd_);
    fd_ = -1;
    if (closing != 0 && errno != EINTR) return std::string(kCannotInstall) + "\r" + std::strerror(errno);
    auto bytes = ReadWhole(temp_, SIZE_MAX);
    if (!bytes) return std::string(kCannotInstall) + "\r" + std::strerror(errno);
    program = std::move(*bytes);
    if (auto why = CheckExecutable(program)) return std::string(kNotAProgram) + "\r" + *why;
    if (key_) {
        const auto signature = RawOrHex(signature_, crypto_sign_BYTES);
        // Without libsodium no signature can be checked, so none is good.
        const SodiumFunctions* sodium = Sodium();
        if (sodium == nullptr || sodium->sodium_init() < 0 || !signature ||
            sodium->crypto_sign_verify_detached(signature->data(), program.data(), program.size(), key_->data()) != 0)
            return std::string(kBadSignature);
    }
    return std::nullopt;
}

// The previous program gets its second name first, then the new one takes the program's name in
// one rename: at every moment the program's name holds a whole program.
std::optional<std::string> ProgramUpdate::Swap() {
    struct stat st {};
    if (::stat(program_.c_str(), &st) != 0) return std::strerror(errno);
    if (::chmod(temp_.c_str(), st.st_mode & 07777) != 0) return std::strerror(errno);
    const std::string dir = DirectoryOf(program_);
    const std::string saved = dir + "/" + kSavedProgramName;
    if (::unlink(saved.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
    if (::link(program_.c_str(), saved.c_str()) != 0) {
        // A filesystem without hard links: the name is free for the shortest possible moment.
        if (::rename(program_.c_str(), saved.c_str()) != 0) return std::strerror(errno);
        if (::rename(temp_.c_str(), program_.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            ::rename(saved.c_str(), program_.c_str());
            return why;
        }
    } else if (::rename(temp_.c_str(), program_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(saved.c_str());
        return why;
    }
    SyncDirectory(dir);
    return std::nullopt;
}

void ProgramUpdate::Restart() {
    links_.releaseLock();
    StartRequest request;
    request.argv = {program_, "ATUALIZA"};
    const int rc = links_.starter.Start(request);
    if (rc != 0) {
        const std::string saved = DirectoryOf(program_) + "/" + kSavedProgramName;
        ::rename(saved.c_str(), program_.c_str());
        SyncDirectory(DirectoryOf(program_));
        links_.frontEnd.ShowBox(BoxKind::Error, std::string(kCannotStart) + "\r" + std::strerror(rc));
        return;
    }
    parts_.startup.CloseAllowed = 1;
    links_.closeWindow();
}

} // namespace vaz
