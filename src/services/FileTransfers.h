// The host's file commands: a file from the host (Cmd_RX_arquivo), a file to the host (Cmd_TX_arquivo).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/LinkState.h"
#include "services/FileExchange.h"
#include "services/HostPath.h"
#include "services/ServiceState.h"
#include "station/StationState.h"

namespace vaz {

class FrontEnd;
class TransferPanel;
class Transmitter;

// How a file command ended, as its caller learns it.
enum class TransferEnd {
    Complete,        // the file is whole (received, or sent) and the success status was sent
    Cancelled,       // the user cancelled: kind 4 and the success status were sent
    OpenFailed,      // the local file could not be created or opened: box, failure status
    HostCannotOpen,  // the host's kind 21: box, failure status
    WriteFailed,     // a block could not be written: box, kind 21 (and nothing more)
    ReadFailed,      // the local file could not be read while sending: box, kind 4, failure status
    ConnectionEnded, // the connection ended first: box, nothing sent
};

// A file the terminal is to receive, for callers other than command 8 (the formatted reports).
struct FileRequest {
    std::string hostName;     // the host's name of the file, code page 1252
    std::string localPath;    // where it goes on this machine (UTF-8); created or truncated
    int64_t declaredSize = 0; // the gauge's maximum
    std::string message;      // lb_msg_txrx (UTF-8); empty: "Recebendo " and the local path
    // After each block written: the count of bytes received so far. May be empty.
    std::function<void(uint64_t)> progress;
    // Where the reception shows; nullptr: the transfer panel (Panel3, with its Cancela button).
    TransferPanel* panel = nullptr;
};

struct TransferParts {
    LinkState& link;             // TerminalNumber, the tag of the status
    const StartupState& startup; // ExeDir: relative host paths
};

// The status sent after a file command (kind 1, the TerminalNumber's tag): ESC ACK '0' '0' when
// the transfer ended (complete or cancelled), ESC ACK '1' '0' when it failed.
inline constexpr uint8_t kTransferDone[4] = {0x1B, 0x06, 0x30, 0x30};
inline constexpr uint8_t kTransferFailed[4] = {0x1B, 0x06, 0x31, 0x30};

// The declared size of a file command: a decimal integer, optionally signed, blanks around it
// allowed. Anything else throws std::invalid_argument (a conversion error, shown by the general
// error handler).
int64_t DeclaredSize(const std::string& text);

// The fields of a command from its data: texts separated by 0x04, the data ending at its first
// zero byte.
std::vector<std::string> CommandFields(const uint8_t* data);

// Commands 8 and 9 and the reception used by the formatted reports. Main thread only. Each runs
// as an exchange (FileExchange): the call returns once the request is sent, and the rest happens
// as the host's records arrive. The progress panel shows while it runs.
class FileTransfers {
public:
    FileTransfers(TransferParts parts, FrontEnd& frontEnd, TransferPanel& panel, Transmitter& transmitter,
                  FileExchange& exchange, std::string home);

    // Command 8. command points at the command word (ESC, 29): local path, 0x04, host file name,
    // 0x04, declared size, from the fourth byte on (unless the data ends before).
    void Cmd_RX_arquivo(const uint8_t* command);
    // Command 9: local path, 0x04, host file name, from the fourth byte on.
    void Cmd_TX_arquivo(const uint8_t* command);

    // Receives a file as command 8 does from its step of creating the local file on: the same
    // frames, boxes and status. done (may be empty) learns how it ended, after the status went.
    void ReceiveFile(FileRequest request, std::function<void(TransferEnd)> done);

    // The local path of a host path, resolved against the program's directory and the home.
    std::optional<std::string> LocalPath(const std::string& hostPath) const;

private:
    void SendStatus(const uint8_t (&status)[4]);
    void EndReception(ExchangeEnd end, const std::string& detail, int fd, TransferPanel& panel,
                      const std::function<void(TransferEnd)>& done);
    void EndSending(ExchangeEnd end, const std::string& detail, int fd, const std::string& path);
    void ConnectionLost();

    TransferParts parts_;
    FrontEnd& frontEnd_;
    TransferPanel& panel_;
    Transmitter& transmitter_;
    FileExchange& exchange_;
    std::string home_;
};

} // namespace vaz
