// A report capture on disk: created anew, appended block by block, read back by offset.
#include "services/CaptureFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vaz {

std::string IoErrorText(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\": " + std::strerror(error);
}

CaptureFile::~CaptureFile() {
    Close();
}

CaptureFile::CaptureFile(CaptureFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

CaptureFile& CaptureFile::operator=(CaptureFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        size_ = other.size_;
    }
    return *this;
}

CaptureFile CaptureFile::CreateNew(const std::string& path) {
    // Unlinking also means a symbolic link at the name is replaced, never written through.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw ReportIoError(IoErrorText("Erro ao criar o arquivo", path, errno));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw ReportIoError(IoErrorText("Erro ao criar o arquivo", path, errno));
    return CaptureFile(fd, path);
}

std::optional<CaptureFile> CaptureFile::OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    CaptureFile file(fd, path);
    file.size_ = static_cast<uint64_t>(st.st_size);
    return file;
}

void CaptureFile::Append(const uint8_t* data, size_t n) {
    if (fd_ < 0) throw ReportIoError(IoErrorText("Erro ao gravar o arquivo", path_, EBADF));
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        const int error = w < 0 ? errno : ENOSPC;
        // Whatever part of the block went out is taken back: the host is not told the block
        // arrived, so the file must not hold it either.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) == 0)
            ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
        throw ReportIoError(IoErrorText("Erro ao gravar o arquivo", path_, error));
    }
    size_ += n;
}

size_t CaptureFile::ReadAt(uint64_t offset, uint8_t* buffer, size_t n) const {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, buffer + done, n - done, static_cast<off_t>(offset + done));
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r == 0) break;
        if (errno == EINTR) continue;
        throw ReportIoError(IoErrorText("Erro ao ler o arquivo", path_, errno));
    }
    return done;
}

bool CaptureFile::IsNamed(const std::string& path) const {
    if (fd_ < 0) return false;
    struct stat mine {
    }, named{};
    if (::fstat(fd_, &mine) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void CaptureFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace vaz
