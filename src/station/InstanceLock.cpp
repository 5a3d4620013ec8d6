// The single-instance guard: one connected copy per copy letter on the whole workstation.
#include "station/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vaz {

namespace {

constexpr mode_t kSharedDirMode = 01777;
constexpr mode_t kLockFileMode = 0666;

std::string DefaultDirectory() {
    if (access("/run/lock", W_OK | X_OK) == 0) return "/run/lock/vazavovu";
    return "/tmp/vazavovu-locks";
}

// The copy letter comes from the profile and may be any byte: only letters, digits, '-' and
// '_' go into the file name as they are, so a '/' or '.' can never lead out of the directory.
std::string FileNameFor(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out + ".lock";
}

// Only a file we created ourselves is opened up to every user: changing the mode of one that
// was already there could widen the rights of a file that someone linked into place.
int OpenLockFile(int dirFd, const std::string& file) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = openat(dirFd, file.c_str(), kFlags | O_CREAT | O_EXCL, kLockFileMode);
        if (fd >= 0) {
            fchmod(fd, kLockFileMode); // the umask would otherwise keep other users out
            return fd;
        }
        if (errno != EEXIST) return -1;
        fd = openat(dirFd, file.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) return fd; // ENOENT: removed meanwhile; create it again
    }
    return -1;
}

bool IsRegularFile(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string InstanceLockName(const std::string& copyLetter) {
    return "VAZAVOVU" + copyLetter.substr(0, 1);
}

InstanceLock::InstanceLock(std::string dir) : dir_(dir.empty() ? DefaultDirectory() : std::move(dir)) {}

int InstanceLock::OpenDirectory() const {
    if (mkdir(dir_.c_str(), kSharedDirMode) == 0) chmod(dir_.c_str(), kSharedDirMode);
    // A symbolic link in place of the directory is refused rather than followed.
    return open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool InstanceLock::Executando(IdentityState& state, const std::string& name) {
    // This copy holds its guard while it is connected: a second connect is refused like another
    // copy's, and the guard stays held for the connection that has it.
    if (state.InstanceSemaphore >= 0) return true;
    const int dirFd = OpenDirectory();
    if (dirFd < 0) return false;
    const int fd = OpenLockFile(dirFd, FileNameFor(name));
    close(dirFd);
    if (fd < 0) return false;
    if (!IsRegularFile(fd)) {
        close(fd);
        return false;
    }
    int rc = 0;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        state.InstanceSemaphore = fd;
        return false;
    }
    const bool heldElsewhere = errno == EWOULDBLOCK;
    close(fd);
    return heldElsewhere;
}

void InstanceLock::CloseExec(IdentityState& state) {
    if (state.InstanceSemaphore < 0) return;
    close(state.InstanceSemaphore);
    state.InstanceSemaphore = -1;
}

} // namespace vaz
