// Fuzz target: arbitrary host bytes read frame by frame, inflated and answered, until they end.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "link/FrameCodec.h"
#include "link/FrameReader.h"
#include "base/MemoryStream.h"
#include "link/Transmitter.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "frame reader fault: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vaz::NullFrontEnd fe;
    std::atomic<bool> linkUp{true};
    vaz::MemoryStream stream(std::vector<uint8_t>(data, data + size));
    vaz::Transmitter tx(fe, linkUp, [] {});
    tx.SetStream(&stream);
    // The first input byte, when odd, leaves the printer number unassigned.
    const std::string printer = size > 0 && (data[0] & 1) ? "" : "002";
    vaz::FrameReader reader(stream, tx, [&printer] { return printer; });
    try {
        for (;;) {
            const size_t before = stream.Remaining();
            const vaz::InboundFrame f = reader.ReadFrame();
            Check(stream.Remaining() < before, "a frame consumed no input");
            if (f.outcome == vaz::FrameOutcome::Record) {
                Check(f.payload.size() <= vaz::kMaxRecordPayload, "record longer than 20004 bytes");
            } else {
                Check(f.payload.empty(), "payload on a frame that is no record");
            }
        }
    } catch (const vaz::StreamError&) {
        // The input has ended: the connection would be closed here.
    }
    for (const auto& w : stream.Writes())
        Check(w.size() == 6 && w[0] == 1 && w[2] == 3, "bad keep-alive answer");
    return 0;
}
