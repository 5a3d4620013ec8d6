// Reader and writer of the Windows-style profile file (vazavovu.ini) that holds all settings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vaz {

// One pass of reading or writing over a profile file. Section and key names match without
// regard to letter case. Values are code page 1252 bytes, as stored. A missing or unreadable
// file reads as empty: every key gives its default.
//
// The file is read once by the constructor; writes change the lines in memory and Flush puts
// them back in one atomic replacement, keeping every line the program does not own (comments,
// other sections, other keys) and the file's own line end.
class ProfileFile {
public:
    explicit ProfileFile(std::string path);

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Replaces the value in place, or adds the key (and the section) when absent. A value is
    // one line: anything from its first line break or zero byte on is dropped, so a typed
    // value can never add lines (keys, sections) to the file.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // Makes every written value durable in the file. Throws std::runtime_error on failure.
    void Flush();

    const std::string& Path() const { return path_; }

private:
    struct Span {
        size_t header; // line of "[section]"
        size_t end;    // one past the section's last line
    };

    void Load();
    std::optional<Span> FindSection(const std::string& section) const;
    std::optional<size_t> FindKey(const Span& span, const std::string& key) const;
    std::optional<std::string> RawValue(const std::string& section, const std::string& key) const;
    void AppendSection(const std::string& section);
    std::string Serialize() const;

    std::string path_;
    std::vector<std::string> lines_; // the file as read, without line ends
    std::string lineEnd_ = "\r\n";   // the file's own line end; CRLF for a new file
    bool bom_ = false;               // a UTF-8 byte order mark that an editor put first
    int readError_ = 0;              // errno of a failed read other than "no such file"
    bool dirty_ = false;
};

} // namespace vaz
