// Reader and writer of the Windows-style profile file (vazavovu.ini) that holds all settings.
#include "station/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace vaz {

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool IsBlank(std::string_view s) {
    return Trim(s).empty();
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The Windows reader ignores letter case in names; our names are plain ASCII.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The name of a "[name]" header line, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key name of a "key=value" line, or nothing when the line holds no key.
std::optional<std::string_view> KeyOf(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return key;
}

std::string_view ValueOf(std::string_view line) {
    return Trim(line.substr(line.find('=') + 1));
}

std::optional<int> ParseInteger(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Names are the program's own constants; one that could not be read back is a programming error.
void CheckName(const std::string& name, std::string_view forbidden) {
    if (Trim(name).empty() || name.find_first_of(forbidden) != std::string::npos)
        throw std::invalid_argument("nome inválido no arquivo de configuração: \"" + name + "\"");
}

std::string OneLine(const std::string& value) {
    return value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
}

std::string ErrorText(int err) {
    return std::system_category().message(err);
}

[[noreturn]] void WriteFailed(const std::string& path, int err) {
    throw std::runtime_error("Não foi possível gravar o arquivo \"" + path + "\": " + ErrorText(err));
}

// A profile reached through a symbolic link is rewritten where the link points, so the link stays.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string target(real);
    std::free(real);
    return target;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, exclusive file beside the target; the umask decides its mode as for any new file.
int CreateTemp(const std::string& target, std::string& tempPath) {
    std::random_device entropy;
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = dir + "." + base + "." + std::to_string(entropy()) + ".tmp";
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Content, mode and a sync before the rename, so a crash leaves the old file or the new one.
void WriteTemp(int fd, const std::string& target, const std::string& content) {
    struct stat old {};
    if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, content) || fsync(fd) != 0) {
        const int err = errno;
        close(fd);
        throw std::system_error(err, std::system_category());
    }
    if (close(fd) != 0) throw std::system_error(errno, std::system_category());
}

void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
    Load();
}

void ProfileFile::Load() {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) readError_ = errno;
        return;
    }
    struct stat st {};
    std::string content;
    if (fstat(fd, &st) != 0)
        readError_ = errno;
    else if (!S_ISREG(st.st_mode))
        readError_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    char chunk[4096];
    while (readError_ == 0) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError_ = errno;
        if (n <= 0) break;
        content.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    if (readError_ != 0) return;

    const size_t firstEnd = content.find('\n');
    if (firstEnd != std::string::npos)
        lineEnd_ = (firstEnd > 0 && content[firstEnd - 1] == '\r') ? "\r\n" : "\n";
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
        start = end + 1;
    }
    // An editor may have put a byte order mark before the first header; it is not part of the name.
    if (!lines_.empty() && std::string_view(lines_[0]).starts_with(kUtf8Bom)) {
        lines_[0].erase(0, kUtf8Bom.size());
        bom_ = true;
    }
}

std::optional<ProfileFile::Span> ProfileFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionOf(lines_[i]);
        if (!name || !SameName(*name, Trim(section))) continue;
        size_t end = i + 1;
        while (end < lines_.size() && !SectionOf(lines_[end]))
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileFile::FindKey(const Span& span, const std::string& key) const {
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const auto name = KeyOf(lines_[i]);
        if (name && SameName(*name, Trim(key))) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileFile::RawValue(const std::string& section, const std::string& key) const {
    const auto span = FindSection(section);
    if (!span) return std::nullopt;
    const auto line = FindKey(*span, key);
    if (!line) return std::nullopt;
    return std::string(ValueOf(lines_[*line]));
}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
    return RawValue(section, key).value_or(def);
}

int ProfileFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const auto raw = RawValue(section, key);
    if (!raw) return def;
    return ParseInteger(*raw).value_or(def);
}

bool ProfileFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::AppendSection(const std::string& section) {
    if (!lines_.empty() && !IsBlank(lines_.back())) lines_.emplace_back();
    lines_.push_back("[" + std::string(Trim(section)) + "]");
}

void ProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    CheckName(section, std::string_view("]\r\n\0", 4));
    CheckName(key, std::string_view("=[\r\n\0", 5));
    const std::string clean = OneLine(value);
    auto span = FindSection(section);
    if (!span) {
        AppendSection(section);
        span = FindSection(section);
    }
    if (const auto line = FindKey(*span, key)) {
        std::string& text = lines_[*line];
        text.erase(text.find('=') + 1);
        text += clean;
    } else {
        // After the section's last non-blank line, so a blank line before the next section stays.
        size_t at = span->end;
        while (at > span->header + 1 && IsBlank(lines_[at - 1]))
            --at;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::string(Trim(key)) + "=" + clean);
    }
    dirty_ = true;
}

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string ProfileFile::Serialize() const {
    std::string out(bom_ ? kUtf8Bom : std::string_view());
    for (const auto& line : lines_)
        out += line + lineEnd_;
    return out;
}

void ProfileFile::Flush() {
    if (!dirty_) return;
    // Rewriting a file we could not read would throw away everything it holds.
    if (readError_ != 0)
        throw std::runtime_error("Não foi possível ler o arquivo \"" + path_ +
                                 "\": " + ErrorText(readError_));
    const std::string target = ResolveTarget(path_);
    std::string temp;
    const int fd = CreateTemp(target, temp);
    if (fd < 0) WriteFailed(target, errno);
    try {
        WriteTemp(fd, target, Serialize());
    } catch (const std::system_error& e) {
        unlink(temp.c_str());
        WriteFailed(target, e.code().value());
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        WriteFailed(target, err);
    }
    SyncDirectory(DirectoryOf(target));
    dirty_ = false;
}

} // namespace vaz
