// A byte stream in memory, for tests, fuzzing and benchmarks: reads a given input, records writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteStream.h"

namespace vaz {

// Reads come from the input given at construction; reading past its end throws StreamError, as
// a closed connection does. Every WriteAll is kept as one separate write, so a test can check
// that one frame went out in one write. Writes may come from several threads.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> input);
    explicit MemoryStream(std::string_view input);

    void ReadExact(uint8_t* dst, size_t n) override;
    void WriteAll(const uint8_t* src, size_t n) override;
    bool IsOpen() const override { return open_.load(); }

    void SetOpen(bool open) { open_.store(open); }
    // Every later WriteAll throws StreamError with this text and records nothing.
    void FailWrites(std::string message);
    // Reads start again from the beginning of the input.
    void Rewind() { readPos_ = 0; }
    size_t Remaining() const { return input_.size() - readPos_; }

    // The writes so far, one entry per WriteAll, and all their bytes in order.
    std::vector<std::vector<uint8_t>> Writes() const;
    std::vector<uint8_t> Written() const;
    void ClearWrites();

private:
    std::vector<uint8_t> input_;
    size_t readPos_ = 0;
    std::atomic<bool> open_{true};
    mutable std::mutex writeMutex_;
    std::vector<std::vector<uint8_t>> writes_;
    std::optional<std::string> writeFailure_;
};

} // namespace vaz
