// A byte stream in memory, for tests, fuzzing and benchmarks.
#include "base/MemoryStream.h"

#include <cstring>

namespace vaz {

MemoryStream::MemoryStream(std::vector<uint8_t> input) : input_(std::move(input)) {}

MemoryStream::MemoryStream(std::string_view input) : input_(input.begin(), input.end()) {}

void MemoryStream::ReadExact(uint8_t* dst, size_t n) {
    if (n > Remaining()) {
        readPos_ = input_.size(); // like a socket closed mid-frame: what was there is gone
        throw StreamError("Conexão encerrada");
    }
    if (n > 0) std::memcpy(dst, input_.data() + readPos_, n);
    readPos_ += n;
}

void MemoryStream::WriteAll(const uint8_t* src, size_t n) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (writeFailure_) throw StreamError(*writeFailure_);
    writes_.emplace_back(src, src + n);
}

void MemoryStream::FailWrites(std::string message) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writeFailure_ = std::move(message);
}

std::vector<std::vector<uint8_t>> MemoryStream::Writes() const {
    std::lock_guard<std::mutex> lock(writeMutex_);
    return writes_;
}

std::vector<uint8_t> MemoryStream::Written() const {
    std::lock_guard<std::mutex> lock(writeMutex_);
    std::vector<uint8_t> all;
    for (const auto& w : writes_)
        all.insert(all.end(), w.begin(), w.end());
    return all;
}

void MemoryStream::ClearWrites() {
    std::lock_guard<std::mutex> lock(writeMutex_);
    writes_.clear();
}

} // namespace vaz
