// A report capture on disk: created anew, appended block by block, read back by offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace vaz {

// Writing or reading a report file failed. The text names the file and the system's reason.
class ReportIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open report file, written with plain write() so that a block handed to Append is with the
// system when Append returns. Move-only; closes on destruction.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(CaptureFile&& other) noexcept;
    CaptureFile& operator=(CaptureFile&& other) noexcept;
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // A new, empty file at path. A file already there is unlinked first rather than truncated, so
    // a viewer that still reads the earlier report keeps its bytes. Throws ReportIoError.
    static CaptureFile CreateNew(const std::string& path);

    // The file at path for reading; nullopt when it cannot be opened.
    static std::optional<CaptureFile> OpenForReading(const std::string& path);

    // Appends all n bytes or throws ReportIoError; a failed append cuts the file back to where it
    // was, so it never holds part of a block.
    void Append(const uint8_t* data, size_t n);

    // Up to n bytes from offset; fewer only at the end of the file. Throws ReportIoError.
    size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t n) const;

    // True when path names this very file (the same inode), not merely a file of that name.
    bool IsNamed(const std::string& path) const;

    // Closes; errors on closing are ignored (the data was handed over by Append).
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    const std::string& Path() const { return path_; }

private:
    CaptureFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    std::string path_;
    uint64_t size_ = 0; // bytes appended so far
};

// "<what> "<path>": <reason>" for the error boxes.
std::string IoErrorText(const std::string& what, const std::string& path, int error);

} // namespace vaz
