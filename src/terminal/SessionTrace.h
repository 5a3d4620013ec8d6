// The diagnostic trace: every record taken and every frame sent, in the golden-trace format,
// with the secrets hidden, so that a session seen at a user's desk can be read and replayed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "link/FrameTap.h"

namespace vaz {

class ProfileFile;

struct TraceOptions {
    std::string path;           // the trace file; empty: no trace
    bool fullPayloads = false;  // transfer and report payloads copied, not summarised
    uint64_t sizeLimit = 16u << 20; // past this the file is renamed to path + ".1" and begun again
};

// Where the trace goes, off unless asked for: the environment variable VAZAVOVU_TRACE names the
// file (relative to the working directory); otherwise the profile key Rastro of [Parametros]
// (relative to the program's directory). RastroCompleto=1 in the profile, or VAZAVOVU_TRACE_FULL=1,
// asks for full payloads. envPath and envFull are the variables' values (nullptr when unset).
TraceOptions ReadTraceOptions(const ProfileFile& profile, const std::string& exeDir, const char* envPath,
                              const char* envFull);

// The file is written line by line in the format tests/support/GoldenTrace reads:
//   # vazavovu session trace <date>      a comment (every line also ends in "# HH:MM:SS.mmm")
//   ! format 1                            the format version; a player refuses any other
//   ! masked                              replies are compared with their secrets as '*'
//   ! connect "<TerminalId>"              a connection began; the identification follows
//   ! autologin "user" "****"             started with a user and a password (the password as
//                                         '*', one a character)
//   R <bytes>                             a screen record taken from the queue (kind, tag, data)
//   > <bytes>                             a frame sent (kind, tag, data), hidden fields as '*'
// Records and frames of the file exchange and text report blocks are summarised in a comment
// (kind, length, FNV-1a 64 hash) unless fullPayloads asks for their bytes; a keep-alive answer
// is a comment. A summarised exchange does not replay: the player reports the replies from there
// on as different.
//
// The file is created with mode 0600 and never opened through a symbolic link. A write that
// fails ends the trace quietly: the terminal goes on. Thread-safe (the keep-alive answer is sent
// from the receive thread).
class SessionTrace final : public FrameTap {
public:
    static constexpr int kFormat = 1;

    // Opens the file for appending; throws std::runtime_error naming the reason when it cannot.
    explicit SessionTrace(TraceOptions options);
    ~SessionTrace() override;
    SessionTrace(const SessionTrace&) = delete;
    SessionTrace& operator=(const SessionTrace&) = delete;

    // A connection is up and about to identify itself. login: the auto-login's 16 bytes (user
    // and password, eight each, blank-padded), or empty when the user logs in by hand.
    void Connected(const std::string& terminalId, std::string_view login);

    void RecordTaken(char selector, const uint8_t* record, size_t length) override;
    void FrameSent(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len,
                   std::span<const SecretRange> secrets, bool keepAlive) override;

    // False once a write failed (or the file could not be begun again after a rotation).
    bool Writing() const;

    // Bytes as trace arguments: printable ASCII runs quoted, every other byte a hex word.
    static std::string Arguments(std::string_view bytes);

private:
    void OpenFile(bool append);
    void WriteHeader();
    void Write(const std::string& directive);
    void WriteLocked(const std::string& directive);
    std::string Summary(std::string_view what, std::string_view bytes) const;

    TraceOptions options_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace vaz
