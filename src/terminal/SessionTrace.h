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
//   ! transmit esc plus                   the keys that transmit the screen on this connection
//                                         (either word may be missing)
//   R <bytes>                             a screen record taken from the queue (kind, tag, data)
//   > <bytes>                             a frame sent (kind, tag, data), hidden fields as '*'
// and the user's keys, as the typing harness plays them (KeyRecorder decides which to write):
//   K <key>                               a key press: a quoted character, Esc, Enter, Backspace
//                                         or one hex byte; K "*" a key a hidden field took
//   U <key> [shift] [alt] [ctrl]          a key release: F1..F12, Up, Down, H, or Other
//   T "text"                              text that came without a key press (paste, input
//                                         method, Delete, cut), typed over the selection before it;
//                                         in a hidden field as '*', one a character
//   ! focus N                             the user moved to field N (a click, Tab)
//   ! select S E                          the field's selection (or caret, S = E) before the next
//                                         key, where the keys alone would not put it there
// Replies are compared with their hidden fields as '*' ("! masked"), so a player types any
// character the hidden field takes where the file has '*', and the replies still match.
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
    // transmitEsc and transmitPlus: the transmit keys of the connection (27 and 43, or 0).
    void Connected(const std::string& terminalId, std::string_view login, uint8_t transmitEsc = 27,
                   uint8_t transmitPlus = 0);
    // The connection's end was handled (the screen went back to idle).
    void ConnectionEnded();

    // The user's keys (see above for their lines).
    void KeyPressed(uint8_t key);
    void SecretKeyPressed();
    void SecretKeyRefused();
    void KeyReleased(int keyCode, unsigned shift);
    void TextCommitted(std::string_view text);
    void FocusMoved(int field);
    void Selected(int start, int end);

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
