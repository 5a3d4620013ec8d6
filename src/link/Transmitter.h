// Sending one frame to the host: Transmite, shared by the main thread and the receive thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/ByteStream.h"
#include "base/FrontEnd.h"
#include "link/FrameTap.h"

namespace vaz {

// Builds a frame (kind, base-255 length, payload compressed when not longer) and writes it in
// one write. Writes from the main thread and the receive thread (the keep-alive answer) are
// serialized, so frames never interleave on the stream.
//
// The window's part of sending (status panel 1 := "Tx", the error box, Desconecta) belongs to
// the main thread: the Transmitter remembers the thread that constructed it as the main thread,
// and when Transmite runs on any other thread those effects are posted with
// FrontEnd::PostToMain instead of being run there.
//
// Payload: the tag, then the data. The tag is taken up to its first zero byte (a number the
// host assigned may be shortened by one) and at most three characters. An empty tag sends the
// data alone. A shorter one is padded with blanks to three bytes, so the data always starts at
// the fourth payload byte, where the host looks for it, and no zero byte travels in a reply.
//
// Tag plus data over kMaxSendPayload (20002) bytes is refused, never clipped: a clipped reply
// would reach the host as a different reply. It is handled like a failed write: nothing is
// sent, the error box "Erro de transmissão !!!\r" + the reason is shown and Desconecta runs.
class Transmitter {
public:
    using Callback = std::function<void()>;

    // Construct on the main thread. linkUp and frontEnd must outlive the Transmitter.
    Transmitter(FrontEnd& frontEnd, std::atomic<bool>& linkUp, Callback desconecta);

    // The connected stream, or nullptr when there is none. Waits for a write in progress, so
    // once it returns the previous stream is no longer used and may be closed and destroyed.
    void SetStream(ByteStream* stream);

    // Sends one frame; returns nothing, failures are handled inside. When there is no open
    // stream or LinkUp is false, only Desconecta runs: nothing is sent and nothing is shown.
    void Transmite(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len);
    // The same, naming the bytes of data that the trace must hide.
    void Transmite(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len,
                   std::span<const SecretRange> secrets);

    // The trace's listener, or nullptr; set it while no connection runs. It sees every frame
    // that is written, with its secret ranges.
    void SetTap(FrameTap* tap) { tap_.store(tap); }

private:
    bool Connected();
    // Writes the frame unless the stream went away meanwhile; returns false in that case.
    bool WriteFrame(const uint8_t* frame, size_t size);
    void ReportFailure(const std::string& reason);
    void RunOnMain(std::function<void()> work);

    FrontEnd& frontEnd_;
    std::atomic<bool>& linkUp_;
    Callback desconecta_;
    const std::thread::id mainThread_;
    std::mutex writeMutex_; // guards stream_ and every write on it
    ByteStream* stream_ = nullptr;
    std::atomic<FrameTap*> tap_{nullptr};
};

} // namespace vaz
