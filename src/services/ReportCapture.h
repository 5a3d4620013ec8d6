// The host's text report commands: start a capture, append a block and acknowledge it, show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/LinkState.h"
#include "services/CaptureFile.h"
#include "station/StationState.h"

namespace vaz {

class ReportSeat;
class Transmitter;

// The capture file's name, in the program's directory.
inline constexpr const char* kCaptureName = "vazavovu.rel";
// Shown when command 4 arrives with no capture open (no command 3 before it, or after command 5).
inline constexpr const char* kNoCapture = "Erro ao gravar o relatório: nenhum relatório foi iniciado !!!";

// The parts of the terminal state the capture reads: the program's directory and the
// TerminalNumber the acknowledgement carries.
struct ReportCaptureParts {
    const StartupState& startup;
    const LinkState& link;
};

// Commands 3, 4 and 5. Main thread only.
//
// Nothing the host sends is acknowledged before it is in the file: command 4 writes its block,
// and only then sends the acknowledgement (kind 1, the TerminalNumber, the byte 0x06). A block
// that cannot be written (the file could not be created, the disk is full, no capture is open)
// raises ReportIoError for the general error handler and is not acknowledged; the file keeps only
// the blocks acknowledged before it.
//
// Each command 3 creates a new file (see CaptureFile::CreateNew): a viewer still open on the
// previous report keeps reading, printing and saving its own bytes.
class ReportCapture {
public:
    ReportCapture(ReportCaptureParts state, ReportSeat& seat, Transmitter& transmitter);

    // Command 3: a new capture file, the progress panel shown, the counter at 0. A file that
    // cannot be created is reported by the first command 4.
    void ReportStart();
    // Command 4: data is the record from byte 6, up to its first zero byte.
    void ReportData(const uint8_t* data);
    // Command 5: closes the capture, hides the panel and opens a viewer on the file.
    void ReportEnd();

    std::string CapturePath() const { return state_.startup.ExeDir + kCaptureName; }
    // Report bytes written and acknowledged since command 3.
    uint64_t ByteCount() const { return bytes_; }
    bool Capturing() const { return capturing_; }

    // "Recebendo relatório.  ( n )"
    static std::string ProgressText(uint64_t bytes);

private:
    ReportCaptureParts state_;
    ReportSeat& seat_;
    Transmitter& transmitter_;
    CaptureFile file_;
    bool capturing_ = false;  // between command 3 and command 5
    std::string createError_; // why command 3 could not create the file
    uint64_t bytes_ = 0;
};

} // namespace vaz
