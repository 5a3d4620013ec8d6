// Reader and writer of the Windows-style profile file (vazavovu.ini) that holds all settings.
#pragma once

#include <string>
#include <vector>

namespace vaz {

// One pass of reading or writing over a profile file. Section and key names match without
// regard to letter case. Values are code page 1252 bytes, as stored. A missing or unreadable
// file reads as empty: every key gives its default.
class ProfileFile {
public:
    explicit ProfileFile(std::string path);

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Replaces the value in place, or adds the key (and the section) when absent.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // Makes every written value durable in the file. Throws std::runtime_error on failure.
    void Flush();

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> lines_; // the file as read, without line ends
    bool dirty_ = false;
};

} // namespace vaz
