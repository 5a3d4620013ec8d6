// Byte-string helpers shared by the frame codec, transmitter and frame reader tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vaz::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A zlib stream (level 9) of the given bytes, made with zlib itself, not with the code under test.
inline Bytes Zlib(const Bytes& raw) {
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), raw.size(), 9);
    out.resize(size);
    return out;
}

// Bytes that do not compress; the same sequence on every run.
inline Bytes Noise(size_t n, unsigned seed = 7) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(gen() >> 24);
    return out;
}

// A frame as the host sends it: kind, H, L in base 255, payload.
inline Bytes HostFrame(uint8_t kind, const Bytes& payload) {
    return Cat({Hex({kind, static_cast<int>(payload.size() / 255), static_cast<int>(payload.size() % 255)}),
                payload});
}

} // namespace vaz::test
