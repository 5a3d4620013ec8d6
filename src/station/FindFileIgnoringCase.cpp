// Finds a file whose name differs only in letter case, as the Windows client's names always did.
#include "station/FindFileIgnoringCase.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/Cp1252.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;

// The lower-case partner of a code page 1252 letter; every other byte is itself.
unsigned char FoldCp1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: // S with caron
    case 0x8C: // OE
    case 0x8E: // Z with caron
        return static_cast<unsigned char>(c + 16);
    case 0x9F: // Y with diaeresis
        return 0xFF;
    default:
        return c;
    }
}

// File names on disk are UTF-8. A name that code page 1252 cannot hold round-trip is compared
// byte for byte, so two different names never meet through '?'.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::string ca = Utf8ToCp1252(a);
    const std::string cb = Utf8ToCp1252(b);
    if (ca.size() != cb.size() || Cp1252ToUtf8(ca) != a || Cp1252ToUtf8(cb) != b) return false;
    for (size_t i = 0; i < ca.size(); ++i)
        if (FoldCp1252(static_cast<unsigned char>(ca[i])) != FoldCp1252(static_cast<unsigned char>(cb[i])))
            return false;
    return true;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The entry of `dir` whose name matches `part` without regard to case, first in byte order.
std::optional<std::string> MatchInDirectory(const fs::path& dir, const std::string& part) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (SameIgnoringCase(candidate, part) && (!best || candidate < *best)) best = std::move(candidate);
    }
    return best;
}

} // namespace

std::optional<std::string> FindFileIgnoringCase(const std::string& dir, const std::string& name) {
    if (name.empty()) return std::nullopt;
    const fs::path wanted(name);
    fs::path found = wanted.is_absolute() ? fs::path() : fs::path(dir);
    if (Exists(found / wanted)) return (found / wanted).string();

    for (const fs::path& part : wanted) {
        const std::string text = part.string();
        if (text.empty()) continue; // the empty part after a trailing '/'
        if (Exists(found / part) || part == part.root_directory() || text == "." || text == "..") {
            found /= part;
            continue;
        }
        const std::optional<std::string> match = MatchInDirectory(found, text);
        if (!match) return std::nullopt;
        found /= *match;
    }
    return found.string();
}

} // namespace vaz
