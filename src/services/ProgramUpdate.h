// Command 1: a new version of this program downloaded, checked, put in place, and started.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/LinkState.h"
#include "services/FileExchange.h"
#include "station/StationState.h"

namespace vaz {

class FrontEnd;
class ProcessStarter;
class TransferPanel;
class Transmitter;

struct UpdateParts {
    LinkState& link;       // TerminalNumber, for the failure status
    StartupState& startup; // ExeDir (the profile) and CloseAllowed
};

struct UpdateLinks {
    FrontEnd& frontEnd;
    TransferPanel& panel;
    Transmitter& transmitter;
    FileExchange& exchange;
    ProcessStarter& starter;
    std::function<void()> desconecta;  // ends the connection
    std::function<void()> releaseLock; // CloseExec: the new copy takes the instance lock
    std::function<void()> closeWindow; // ends the program (CloseAllowed is set first)
};

// The saved copy of the previous program, beside the program file.
inline constexpr const char* kSavedProgramName = "old_vazavovu.exe";
// The profile key that names the public key updates are signed with; absent or empty: unsigned
// updates are accepted, as they always were.
inline constexpr const char* kUpdateKeyEntry = "ChaveAtualizacao";

// The program file is never half-written under its own name: the download goes to a temporary
// file in the program's directory; only a download the host ended (kind 4) that holds a whole
// executable of this machine's format and architecture (and, with a key, carries a good
// signature) replaces it. The previous program is kept as "old_vazavovu.exe" (a second name of
// the same file), then the new one is renamed over the program's name in one step, both synced
// to the disk. The new program starts with the parameter ATUALIZA and this one ends; if it cannot
// start, the previous program gets its name back and this one goes on, disconnected.
//
// With a key, after the program's kind 4 the signature is fetched the same way (a second "E"
// request for the host's name plus ".sig"): 64 bytes of Ed25519 signature over the whole program
// file, raw or as 128 hexadecimal digits. The key file holds the 32-byte public key, raw or as 64
// hexadecimal digits; a relative name is relative to the program's directory.
class ProgramUpdate {
public:
    // programFile: the program to replace; empty: the running executable.
    ProgramUpdate(UpdateParts parts, UpdateLinks links, std::string programFile = {});
    ~ProgramUpdate();

    // fields: from the record's sixth byte: the host's file name, 0x04, the declared size.
    void Recebe_programa(const uint8_t* fields);

    // Whether bytes are an executable of this machine's format and architecture, as far as its
    // headers say (whole header tables included, so a cut file is refused): nothing when it is,
    // otherwise why not.
    static std::optional<std::string> CheckExecutable(const std::vector<uint8_t>& bytes);

private:
    void OnProgram(ExchangeEnd end, const std::string& detail);
    void OnSignature(ExchangeEnd end);
    void Install();
    // Removes the download; the program file was never touched.
    void Discard();
    void Fail(const std::string& message);
    std::optional<std::string> Verify(std::vector<uint8_t>& program);
    std::optional<std::string> Swap();
    void Restart();
    std::string ProgramFile() const;

    UpdateParts parts_;
    UpdateLinks links_;
    std::string programFile_;
    // The update in progress.
    std::string hostName_;
    std::string program_;
    std::string temp_;
    int fd_ = -1;
    std::optional<std::vector<uint8_t>> key_;
    std::vector<uint8_t> signature_;
};

} // namespace vaz
