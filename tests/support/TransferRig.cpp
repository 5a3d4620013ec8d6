// The file exchange and the file commands over an in-memory stream.
#include "support/TransferRig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "link/FrameCodec.h"

namespace vaz::test {

std::ostream& operator<<(std::ostream& os, const ClientFrame& f) {
    os << "kind " << int(f.kind) << " [" << f.payload.size() << " bytes";
    if (f.payload.size() <= 40) {
        os << ":";
        for (unsigned char c : f.payload) {
            if (c >= 32 && c < 127)
                os << ' ' << c;
            else
                os << " #" << int(c);
        }
    }
    return os << "]";
}

ClientFrame StatusDone() {
    return {1, std::string("007\x1b\x06"
                           "00")};
}
ClientFrame StatusFailed() {
    return {1, std::string("007\x1b\x06"
                           "10")};
}
ClientFrame Empty(uint8_t kind) {
    return {kind, {}};
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vaz-transfer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Pattern(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

TransferRig::TransferRig()
    : transmitter(frontEnd, link.LinkUp,
                  [this] {
                      ++disconnects;
                      link.LinkUp = false;
                      exchange.ConnectionEnded();
                  }),
      exchange(ExchangeLinks{transmitter, drain, *queues, transfer.CancelRequested, link.LinkUp,
                             [this] { ++wakeAgain; }, [this] { ++drainWakes; }}),
      transfers(TransferParts{link, startup}, frontEnd, panel, transmitter, exchange, dir / "home") {
    link.LinkUp = true;
    link.SetNumbers("007", "003");
    startup.ExeDir = dir.Path() + "/";
    std::filesystem::create_directory(dir / "home");
    transmitter.SetStream(&stream);
}

void TransferRig::Host(uint8_t kind, const std::string& payload) {
    queues->Push(kind, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    exchange.Pump();
}

std::vector<uint8_t> TransferRig::Command(uint8_t code, const std::string& data) {
    const std::string bytes = std::string{'\x1b', static_cast<char>(code), ' ', ' '} + data;
    std::vector<uint8_t> record(bytes.begin(), bytes.end());
    record.push_back(0);
    return record;
}

void TransferRig::Rx(const std::string& local, const std::string& host, const std::string& size) {
    transfers.Cmd_RX_arquivo(Command(29, local + '\x04' + host + '\x04' + size).data());
}

void TransferRig::Tx(const std::string& local, const std::string& host) {
    transfers.Cmd_TX_arquivo(Command(30, local + '\x04' + host).data());
}

std::vector<ClientFrame> TransferRig::Sent() {
    std::vector<ClientFrame> frames;
    const auto writes = stream.Writes();
    for (; framesTaken_ < writes.size(); ++framesTaken_) {
        const auto& w = writes[framesTaken_];
        ClientFrame f{w.at(0), {}};
        if (w.size() > 1) {
            const size_t length = DecodeLength(w.at(1), w.at(2));
            EXPECT_EQ(w.size(), 3 + length) << "length bytes of a frame of kind " << int(w[0]);
            std::vector<uint8_t> payload(kReceiveBufferSize, 0);
            std::copy(w.begin() + 3, w.end(), payload.begin());
            const size_t n = DeCompres(payload.data(), w.size() - 3, payload.size());
            f.payload.assign(payload.begin(), payload.begin() + n);
        }
        frames.push_back(f);
    }
    return frames;
}

} // namespace vaz::test
