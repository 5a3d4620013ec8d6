// Mapping of the host's Windows-style paths to paths of this machine.
#include "services/HostPath.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/Cp1252.h"

namespace vaz {
namespace {

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string WithoutLeadingSlashes(std::string_view s) {
    const size_t first = s.find_first_not_of('/');
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

bool HasDrive(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

} // namespace

std::optional<std::string> LocalPathOf(std::string_view hostPath, const HostPathRoots& roots) {
    if (hostPath.empty()) return std::nullopt;
    const bool linuxAbsolute = hostPath.front() == '/';
    if (hostPath.starts_with("\\\\")) return std::nullopt; // a network share
    std::string path = Cp1252ToUtf8(hostPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (linuxAbsolute) return path;
    if (HasDrive(path)) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        std::string base = WithSlash(roots.home);
        if (letter != 'C') base += std::string(1, letter) + '/';
        return base + WithoutLeadingSlashes(std::string_view(path).substr(2));
    }
    if (path.front() == '/') return WithSlash(roots.home) + WithoutLeadingSlashes(path);
    return WithSlash(roots.programDir) + path;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

} // namespace vaz
