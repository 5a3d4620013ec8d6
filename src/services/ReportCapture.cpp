// The host's text report commands: start a capture, append a block and acknowledge it, show it.
#include "services/ReportCapture.h"

#include <cstring>

#include "link/Transmitter.h"
#include "services/ReportSeat.h"

namespace vaz {

namespace {
constexpr uint8_t kAck = 0x06;
}

ReportCapture::ReportCapture(ReportCaptureParts state, ReportSeat& seat, Transmitter& transmitter)
    : state_(state), seat_(seat), transmitter_(transmitter) {}

std::string ReportCapture::ProgressText(uint64_t bytes) {
    return "Recebendo relatório.  ( " + std::to_string(bytes) + " )";
}

void ReportCapture::ReportStart() {
    file_.Close();
    capturing_ = true;
    createError_.clear();
    bytes_ = 0;
    try {
        file_ = CaptureFile::CreateNew(CapturePath());
    } catch (const ReportIoError& e) {
        createError_ = e.what();
    }
    // The panel starts from this report's counter, not the last report's.
    seat_.ShowProgress(ProgressText(bytes_));
}

void ReportCapture::ReportData(const uint8_t* data) {
    if (!capturing_) throw ReportIoError(kNoCapture);
    if (!createError_.empty()) throw ReportIoError(createError_);
    const size_t n = data ? std::strlen(reinterpret_cast<const char*>(data)) : 0;
    file_.Append(data, n);
    const uint8_t ack = kAck;
    transmitter_.Transmite(1, state_.link.TerminalNumber(), &ack, 1);
    bytes_ += n;
    seat_.ShowProgress(ProgressText(bytes_));
}

void ReportCapture::ReportEnd() {
    file_.Close();
    capturing_ = false;
    createError_.clear();
    seat_.HideProgress();
    seat_.OpenViewer(CapturePath());
}

} // namespace vaz
