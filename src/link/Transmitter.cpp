// Sending one frame to the host: Transmite, shared by the main thread and the receive thread.
#include "link/Transmitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "link/FrameCodec.h"

namespace vaz {

namespace {

// The tag as it goes on the wire: up to its first zero byte, at most three characters, padded
// with blanks when shorter; empty stays empty.
std::string WireTag(std::string_view tag) {
    std::string held(tag.substr(0, std::min(tag.find('\0'), size_t{3})));
    if (!held.empty()) held.resize(3, ' ');
    return held;
}

// Puts kind and payload into the zero-filled send buffer; returns the payload length before
// compression. Throws std::length_error when the payload does not fit.
size_t ComposeFrame(std::array<uint8_t, kSendBufferSize>& frame, uint8_t kind, std::string_view tag,
                    const uint8_t* data, size_t len) {
    if (data == nullptr && len > 0) throw std::invalid_argument("Dados ausentes");
    const std::string wireTag = WireTag(tag);
    if (len > kMaxSendPayload - wireTag.size())
        throw std::length_error("Mensagem maior que " + std::to_string(kMaxSendPayload) + " bytes");
    frame[0] = kind;
    uint8_t* payload = frame.data() + 3;
    std::memcpy(payload, wireTag.data(), wireTag.size());
    if (len > 0) std::memcpy(payload + wireTag.size(), data, len);
    return wireTag.size() + len;
}

// Compresses the payload in place and writes the length bytes; returns the frame's size.
size_t SealFrame(std::array<uint8_t, kSendBufferSize>& frame, size_t n) {
    if (n == 0) return 1; // an empty payload goes as the kind byte alone
    n = Compres(frame.data() + 3, n);
    const WireLength length = EncodeLength(n);
    frame[1] = length.high;
    frame[2] = length.low;
    return 3 + n;
}

// Runs its work when the scope it guards ends, however it ends.
class PanelAfterWrite {
public:
    explicit PanelAfterWrite(std::function<void()> work) : work_(std::move(work)) {}
    ~PanelAfterWrite() { work_(); }
    PanelAfterWrite(const PanelAfterWrite&) = delete;
    PanelAfterWrite& operator=(const PanelAfterWrite&) = delete;

private:
    std::function<void()> work_;
};

} // namespace

Transmitter::Transmitter(FrontEnd& frontEnd, std::atomic<bool>& linkUp, Callback desconecta)
    : frontEnd_(frontEnd), linkUp_(linkUp), desconecta_(std::move(desconecta)),
      mainThread_(std::this_thread::get_id()) {}

void Transmitter::SetStream(ByteStream* stream) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    stream_ = stream;
}

void Transmitter::Transmite(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len) {
    Transmite(kind, tag, data, len, {});
}

void Transmitter::Transmite(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len,
                            std::span<const SecretRange> secrets) {
    if (!Connected()) {
        RunOnMain(desconecta_);
        return;
    }
    std::string failure;
    try {
        std::array<uint8_t, kSendBufferSize> frame{};
        bool written = false;
        {
            // The panel shows "Tx" whether or not the frame could be written, but only once it
            // has left: the panel and its repaint are not what the host waits for.
            const PanelAfterWrite tx([this] {
                RunOnMain([&fe = frontEnd_] { fe.SetStatusPanel(StatusPanel::Activity, "Tx"); });
            });
            const size_t size = SealFrame(frame, ComposeFrame(frame, kind, tag, data, len));
            written = WriteFrame(frame.data(), size);
        }
        if (!written) {
            RunOnMain(desconecta_); // went down meanwhile
            return;
        }
        if (FrameTap* tap = tap_.load())
            tap->FrameSent(kind, WireTag(tag), data, len, secrets, std::this_thread::get_id() != mainThread_);
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "Erro desconhecido";
    }
    // Reported outside the write lock: Desconecta clears the stream, which takes that lock.
    ReportFailure(failure);
}

bool Transmitter::Connected() {
    std::lock_guard<std::mutex> lock(writeMutex_);
    return stream_ != nullptr && stream_->IsOpen() && linkUp_.load();
}

bool Transmitter::WriteFrame(const uint8_t* frame, size_t size) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (stream_ == nullptr) return false;
    stream_->WriteAll(frame, size);
    return true;
}

void Transmitter::ReportFailure(const std::string& reason) {
    RunOnMain([&fe = frontEnd_, desconecta = desconecta_, reason] {
        fe.ShowBox(BoxKind::Error, "Erro de transmissão !!!\r" + reason);
        if (desconecta) desconecta();
    });
}

void Transmitter::RunOnMain(std::function<void()> work) {
    if (!work) return;
    if (std::this_thread::get_id() == mainThread_)
        work();
    else
        frontEnd_.PostToMain(std::move(work));
}

} // namespace vaz
