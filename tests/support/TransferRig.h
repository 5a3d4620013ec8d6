// The file exchange and the file commands over an in-memory stream: host records in, frames out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "link/LinkState.h"
#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "link/Transmitter.h"
#include "services/FileExchange.h"
#include "services/FileTransfers.h"
#include "services/ServiceState.h"
#include "services/TransferPanel.h"
#include "station/StationState.h"
#include "support/RecordingFrontEnd.h"

namespace vaz::test {

// What the core asked of the progress panel.
class RecordingTransferPanel : public TransferPanel {
public:
    void ShowTransfer(const std::string& message) override {
        visible = true;
        this->message = message;
        ++shows;
    }
    void SetGauge(uint64_t v, uint64_t max) override {
        value = v;
        maximum = max;
    }
    void HideTransfer() override { visible = false; }

    bool visible = false;
    std::string message;
    int shows = 0;
    uint64_t value = 0;
    uint64_t maximum = 0;
};

// One frame the client wrote: its kind and its payload, inflated (a frame of the kind byte alone
// has an empty payload).
struct ClientFrame {
    uint8_t kind = 0;
    std::string payload;
    bool operator==(const ClientFrame&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ClientFrame& f);

// The success and failure status as the client sends them, behind TerminalNumber "007".
ClientFrame StatusDone();
ClientFrame StatusFailed();
ClientFrame Empty(uint8_t kind);

// A temporary directory that lives as long as the rig; the program's directory of the commands.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// size bytes that do not repeat in any short period, so that a misplaced block shows.
std::string Pattern(size_t size, uint32_t seed = 1);

// The exchange, the file commands, and everything they stand on, connected to a memory stream.
// Desconecta (from a failed send) ends the connection as the real one does: LinkUp drops and the
// exchange hears that its connection ended.
class TransferRig {
public:
    TransferRig();

    // A record from the host: queued in its queue, then the exchange is told (as the wake-up does).
    void Host(uint8_t kind, const std::string& payload = {});
    // A command record as the dispatcher hands it on: the command word and the data.
    static std::vector<uint8_t> Command(uint8_t code, const std::string& data);
    // Command 8 with local path, host name and size; command 9 with local path and host name.
    void Rx(const std::string& local, const std::string& host, const std::string& size);
    void Tx(const std::string& local, const std::string& host);

    // The frames written since the last call, in order.
    std::vector<ClientFrame> Sent();

    TempDir dir;
    RecordingFrontEnd frontEnd;
    RecordingTransferPanel panel;
    MemoryStream stream;
    LinkState link;
    StartupState startup;
    TransferState transfer;
    std::shared_ptr<RecordQueues> queues = std::make_shared<RecordQueues>();
    RecordDrain drain{queues, frontEnd};
    Transmitter transmitter;
    int wakeAgain = 0;
    int drainWakes = 0;
    int disconnects = 0;
    FileExchange exchange;
    FileTransfers transfers;

private:
    size_t framesTaken_ = 0;
};

} // namespace vaz::test
