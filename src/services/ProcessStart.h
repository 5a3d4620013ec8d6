// Starting a local program without a shell: the words of a command line, and the process start itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaz {

// Splits a command line into words the way a POSIX shell splits them, and does nothing else: blanks
// (space, tab, newline) separate words; '...' keeps everything inside as it is; "..." keeps
// everything but a backslash before ", \, $, ` or a newline, which stands for that character; a
// backslash outside quotes makes the next character ordinary. No variable, glob or tilde expansion,
// no redirection, no ';', '&&' or '|': those are ordinary characters of a word. A quote left open
// runs to the end of the line. "" makes an empty word.
std::vector<std::string> SplitCommandLine(std::string_view line);

struct StartRequest {
    std::vector<std::string> argv; // argv[0] is the program
    bool searchPath = false;       // look the program up in PATH when it names no directory
    // Its own session, standard streams on /dev/null; otherwise the standard streams are shared.
    bool detached = false;
};

// Starts programs. Every start gives the child the default signal dispositions, an empty signal
// mask, the same working directory and environment, and no descriptor of ours but (when not
// detached) the standard streams.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // 0 when the program runs, otherwise the system's error number (ENOENT for a missing program).
    virtual int Start(const StartRequest& request) = 0;
};

// posix_spawn; a detached child is waited for by a thread of its own, so none is left a zombie.
class PosixProcessStarter final : public ProcessStarter {
public:
    int Start(const StartRequest& request) override;
};

// Command 2: starts the program a host command line (code page 1252, ending at its first zero
// byte) names, detached, and looks at nothing it does. An empty line, or a program that cannot be
// started, does nothing. Returns what Start answered (0 also for an empty line), for tests.
int RunLocalCommand(const uint8_t* commandLine, ProcessStarter& starter);

} // namespace vaz
