// The network adapters of a Linux workstation, read from /sys/class/net.
#include "station/SysfsAdapterSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace vaz {

namespace {

constexpr int kLoopbackType = 772; // ARPHRD_LOOPBACK

// Attribute files hold one short line; anything longer is not what we expect.
std::optional<std::string> ReadAttribute(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char buf[129];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return std::nullopt;
    std::string line(buf, static_cast<size_t>(n));
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::optional<long> ParseNumber(const std::optional<std::string>& text, int base) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    if (base == 16 && (s.starts_with("0x") || s.starts_with("0X"))) s.remove_prefix(2);
    long value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "00:1a:2b:3c:4d:5e" -> its bytes; a malformed text gives no address at all.
std::vector<uint8_t> ParseAddress(const std::optional<std::string>& text) {
    std::vector<uint8_t> bytes;
    if (!text || text->empty() || (text->size() + 1) % 3 != 0) return bytes;
    const std::string& s = *text;
    for (size_t i = 0; i < s.size(); i += 3) {
        if (i + 2 > s.size() || (i + 2 < s.size() && s[i + 2] != ':')) return {};
        const int hi = HexDigit(s[i]);
        const int lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return {};
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

} // namespace

SysfsAdapterSource::SysfsAdapterSource(std::string root) : root_(std::move(root)) {}

Adapter SysfsAdapterSource::ReadOne(const std::string& name) const {
    const std::string dir = root_ + "/" + name + "/";
    Adapter a;
    a.Name = name;
    a.Index = static_cast<int>(ParseNumber(ReadAttribute(dir + "ifindex"), 10).value_or(0));
    const long flags = ParseNumber(ReadAttribute(dir + "flags"), 16).value_or(0);
    const long type = ParseNumber(ReadAttribute(dir + "type"), 10).value_or(0);
    a.Loopback = (flags & IFF_LOOPBACK) != 0 || type == kLoopbackType;
    a.AddrAssignType =
        static_cast<int>(ParseNumber(ReadAttribute(dir + "addr_assign_type"), 10).value_or(-1));
    struct stat st {};
    a.HasDevice = lstat((dir + "device").c_str(), &st) == 0;
    a.Address = ParseAddress(ReadAttribute(dir + "address"));
    return a;
}

std::vector<Adapter> SysfsAdapterSource::List() const {
    std::vector<Adapter> adapters;
    DIR* dir = opendir(root_.c_str());
    if (dir == nullptr) return adapters;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        adapters.push_back(ReadOne(name));
    }
    closedir(dir);
    return adapters;
}

} // namespace vaz
