// The terminal's core without a window or a socket: records in, screen, fields and frames out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "terminal/StateParts.h"
#include "link/FrameTap.h"
#include "link/Transmitter.h"
#include "screen/DisplayInterpreter.h"
#include "screen/GridBuilder.h"
#include "screen/RecordDispatcher.h"
#include "support/FakeGridWindows.h"
#include "support/GoldenTrace.h"
#include "support/ManualTimers.h"
#include "support/RecordingConnectionView.h"
#include "support/RecordingFieldLayer.h"
#include "support/RecordingFrontEnd.h"
#include "support/RecordingHelpSink.h"

namespace vaz::test {

// One frame the client wrote, decoded: its kind and its payload (inflated when it was sent
// compressed).
struct SentFrame {
    uint8_t kind = 0;
    std::string payload;
};

// Every frame the transmitter wrote, with its secret ranges as '*' (what a session trace holds).
class MaskingTap : public FrameTap {
public:
    void RecordTaken(char, const uint8_t*, size_t) override {}
    void FrameSent(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len,
                   std::span<const SecretRange> secrets, bool) override {
        const std::string_view bytes(reinterpret_cast<const char*>(data), data ? len : 0);
        frames.push_back({kind, std::string(tag) + MaskSecrets(bytes, secrets)});
    }
    std::vector<SentFrame> frames;
};

// The frames the client wrote into a stream, decoded, and the trace checks that read them in order:
//   > KK <bytes>              the next frame the client sent: kind KK (hex) and its payload
//   ? sent none               no frame sent since the last "> " check
class SentFrameLog {
public:
    explicit SentFrameLog(MemoryStream& stream) : stream_(stream) {}

    // The frames written since the last call, decoded, in order.
    std::vector<SentFrame> Take();
    void AddChecks(GoldenTrace& trace);
    // From now on the frames are read from tap, with their secrets as '*' (a session trace's
    // "! masked"); frames written before are still compared as they were.
    void ReadMasked(const MaskingTap& tap);
    bool Masked() const { return masked_ != nullptr; }

private:
    MemoryStream& stream_;
    size_t taken_ = 0;
    const MaskingTap* masked_ = nullptr;
    std::vector<SentFrame> pending_; // taken by Take() for the checks, not yet compared
};

// What a session trace's own directives act on: the state, the transmitter the identification
// goes through, and the log its replies are compared from (masked through `masking`, which must
// listen to that transmitter).
struct SessionRig {
    TerminalState& state;
    Transmitter& transmitter;
    SentFrameLog& sent;
    const MaskingTap& masking;
};

// Inputs a session trace begins with (see terminal/SessionTrace.h):
//   ! format N                a session trace's format: any other than this client's is refused
//   ! masked                  replies are compared with their secrets as '*'
//   ! connect "TerminalId"    a connection began: the identification message is sent
//   ! autologin "user" "pw"   started with a user and a password: LoginBuffer and AutoLogin set
//   ! transmit [esc] [plus]   the keys that transmit the screen
void AddSessionDirectives(GoldenTrace& trace, SessionRig rig);

// Connected (LinkUp true, the transmitter writing into a MemoryStream), so that the repaint runs
// and replies can be read back. Desconecta only counts.
class CoreHarness {
public:
    explicit CoreHarness(std::string terminalId = "00E0A1B2C3D4A");

    // Hands one record to the dispatcher as the drain does: copied into a zero-filled record
    // buffer, so that whatever follows it reads as zero. Longer records are cut to the buffer.
    void Feed(const std::vector<uint8_t>& record);
    void Feed(const std::string& record);

    // The frames written since the last call, decoded, in order (after "! masked": with their
    // secrets as '*', as a session trace writes them).
    std::vector<SentFrame> TakeSent();

    // Registers the dispatcher's trace directives and the screen checks (see CoreHarness.cpp).
    void AddTraceDirectives(GoldenTrace& trace);

    std::unique_ptr<TerminalState> owned = std::make_unique<TerminalState>();
    TerminalState& state = *owned;
    RecordingFrontEnd frontEnd;
    RecordingConnectionView view;
    ManualTimers timers;
    RecordingHelpSink help;
    RecordingFieldLayer fields{state.fields};
    FakeGridWindows gridWindows;
    MemoryStream stream;
    Transmitter transmitter;
    GridBuilder grid{GridParts{state.grid, state.screen, state.reply, state.link}, transmitter, gridWindows};
    DisplayInterpreter display{state.screen, fields, frontEnd, grid};
    RecordDispatcher dispatcher;
    int disconnects = 0;
    MaskingTap masking; // what the transmitter wrote, as a session trace holds it

private:
    std::string terminalId_;
    size_t boxesTaken_ = 0;
    int repaintsSeen_ = 0;
    int disconnectsSeen_ = 0;
    SentFrameLog sent_{stream};
};

// Decodes one frame as the client writes it: kind, two length bytes in base 255, the payload.
SentFrame DecodeSentFrame(const std::vector<uint8_t>& frame);

// Arguments from index `from` on as bytes, like TraceDirective::Bytes, where a word "N*" repeats
// the argument after it N times: `1950* "a"` is 1950 bytes 'a'.
std::vector<uint8_t> ExpandBytes(const TraceDirective& d, size_t from = 0);

} // namespace vaz::test
