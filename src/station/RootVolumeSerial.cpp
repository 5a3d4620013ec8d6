// The serial number of the volume mounted at "/", the identity fallback on a Linux workstation.
#include "station/RootVolumeSerial.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace vaz {

namespace {

constexpr size_t kMaxTextFile = 4 << 20;
constexpr off_t kSuperblock = 1024;
constexpr off_t kMagicOffset = kSuperblock + 0x38;
constexpr off_t kUuidOffset = kSuperblock + 0x68;

std::optional<std::string> ReadText(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    while (text.size() < kMaxTextFile &&
           ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(chunk, static_cast<size_t>(n));
    close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as "\ooo".
std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool octal = s[i] == '\\' && i + 3 < s.size() &&
                           s.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos;
        if (octal) {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::optional<std::pair<unsigned, unsigned>> ParseDevice(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    unsigned major = 0;
    unsigned minor = 0;
    const char* end = text.data() + text.size();
    const auto a = std::from_chars(text.data(), text.data() + colon, major);
    const auto b = std::from_chars(text.data() + colon + 1, end, minor);
    if (a.ec != std::errc() || a.ptr != text.data() + colon || b.ec != std::errc() || b.ptr != end)
        return std::nullopt;
    return std::make_pair(major, minor);
}

std::optional<RootVolumeSerial::RootMount> ParseMountLine(std::string_view line) {
    const std::vector<std::string_view> f = SplitBlanks(line);
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    if (f.size() < 7 || Unescape(f[4]) != "/") return std::nullopt;
    const auto device = ParseDevice(f[2]);
    if (!device) return std::nullopt;
    RootVolumeSerial::RootMount mount{device->first, device->second, {}};
    for (size_t i = 6; i + 2 < f.size(); ++i)
        if (f[i] == "-") mount.Source = Unescape(f[i + 2]);
    return mount;
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string out(real);
    std::free(real);
    return out;
}

// A by-uuid link leads to the root's device when it names the same block device number, or the
// same file as the mount's source (the kernel may call the root "/dev/root", which has no node).
bool LeadsToRoot(const std::string& link, const RootVolumeSerial::RootMount& root,
                 const std::string& source) {
    struct stat st {};
    if (stat(link.c_str(), &st) != 0) return false;
    if (S_ISBLK(st.st_mode) && st.st_rdev == makedev(root.Major, root.Minor)) return true;
    return !source.empty() && RealPath(link) == source;
}

bool ReadAt(int fd, off_t offset, uint8_t* out, size_t size) {
    return pread(fd, out, size, offset) == static_cast<ssize_t>(size);
}

std::optional<uint32_t> ExtUuidSerial(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::array<uint8_t, 2> magic{};
    std::array<uint8_t, 16> uuid{};
    const bool ok = fstat(fd, &st) == 0 && (S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)) &&
                    ReadAt(fd, kMagicOffset, magic.data(), magic.size()) && magic[0] == 0x53 &&
                    magic[1] == 0xEF && ReadAt(fd, kUuidOffset, uuid.data(), uuid.size());
    close(fd);
    if (!ok) return std::nullopt;
    bool allZero = true;
    for (uint8_t b : uuid)
        allZero = allZero && b == 0;
    if (allZero) return std::nullopt;
    return (uint32_t{uuid[0]} << 24) | (uint32_t{uuid[1]} << 16) | (uint32_t{uuid[2]} << 8) | uuid[3];
}

} // namespace

RootVolumeSerial::RootVolumeSerial(RootVolumePaths paths) : paths_(std::move(paths)) {}

std::optional<RootVolumeSerial::RootMount> RootVolumeSerial::ParseRootMount(std::string_view mountInfo) {
    std::optional<RootMount> root;
    size_t start = 0;
    while (start < mountInfo.size()) {
        size_t end = mountInfo.find('\n', start);
        if (end == std::string_view::npos) end = mountInfo.size();
        // The last mount at "/" is the one in sight; earlier ones are hidden under it.
        if (auto mount = ParseMountLine(mountInfo.substr(start, end - start))) root = std::move(mount);
        start = end + 1;
    }
    return root;
}

std::optional<uint32_t> RootVolumeSerial::SerialFromUuid(std::string_view uuid) {
    std::string digits;
    for (char c : uuid) {
        if (c == '-') continue;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return std::nullopt;
        digits += c;
    }
    if (digits.size() < 8 || digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
    uint32_t serial = 0;
    std::from_chars(digits.data(), digits.data() + 8, serial, 16);
    return serial;
}

std::optional<uint32_t> RootVolumeSerial::FromByUuid(const RootMount& root) const {
    DIR* dir = opendir(paths_.ByUuidDir.c_str());
    if (dir == nullptr) return std::nullopt;
    const std::string source = root.Source.starts_with('/') ? RealPath(root.Source) : std::string();
    std::optional<uint32_t> serial;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!LeadsToRoot(paths_.ByUuidDir + "/" + name, root, source)) continue;
        serial = SerialFromUuid(name);
        if (serial) break;
    }
    closedir(dir);
    return serial;
}

std::optional<uint32_t> RootVolumeSerial::FromSuperblock(const RootMount& root) const {
    const std::string node =
        paths_.DevBlockDir + "/" + std::to_string(root.Major) + ":" + std::to_string(root.Minor);
    if (auto serial = ExtUuidSerial(node)) return serial;
    if (root.Source.starts_with('/')) return ExtUuidSerial(root.Source);
    return std::nullopt;
}

std::optional<uint32_t> RootVolumeSerial::FromMachineId() const {
    const auto text = ReadText(paths_.MachineId);
    if (!text) return std::nullopt;
    const std::string id = text->substr(0, text->find('\n'));
    if (id.size() != 32) return std::nullopt;
    return SerialFromUuid(id);
}

std::optional<uint32_t> RootVolumeSerial::Serial() const {
    if (const auto mountInfo = ReadText(paths_.MountInfo)) {
        if (const auto root = ParseRootMount(*mountInfo)) {
            if (auto serial = FromByUuid(*root)) return serial;
            if (auto serial = FromSuperblock(*root)) return serial;
        }
    }
    return FromMachineId();
}

} // namespace vaz
