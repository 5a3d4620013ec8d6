// Command-line words and posix_spawn without a shell.
#include "services/ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/Cp1252.h"

extern char** environ;

namespace vaz {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Frees the spawn attributes and file actions however the start is left.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            if (i + 1 < line.size()) word += line[++i];
        } else if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, (end == std::string_view::npos ? line.size() : end) - i - 1);
            i = end == std::string_view::npos ? line.size() : end;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                const bool escape = line[i] == '\\' && i + 1 < line.size() &&
                                    std::string_view("\"\\$`\n").find(line[i + 1]) != std::string_view::npos;
                if (escape) ++i;
                word += line[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

int PosixProcessStarter::Start(const StartRequest& request) {
    if (request.argv.empty() || request.argv[0].empty()) return ENOENT;
    SpawnSetup s;
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setsigdefault(&s.attr, &all);
    posix_spawnattr_setsigmask(&s.attr, &none);
    if (request.detached) {
        flags |= POSIX_SPAWN_SETSID;
        for (int fd = 0; fd <= 2; ++fd)
            posix_spawn_file_actions_addopen(&s.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_setflags(&s.attr, flags);
    // Our own descriptors are close-on-exec already; this also covers any a library left open.
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);

    std::vector<char*> argv;
    for (const std::string& a : request.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = request.searchPath ? posix_spawnp(&pid, argv[0], &s.actions, &s.attr, argv.data(), environ)
                                      : posix_spawn(&pid, argv[0], &s.actions, &s.attr, argv.data(), environ);
    if (rc != 0) return rc;
    if (request.detached) {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return 0;
}

int RunLocalCommand(const uint8_t* commandLine, ProcessStarter& starter) {
    const std::string_view line(reinterpret_cast<const char*>(commandLine),
                                std::strlen(reinterpret_cast<const char*>(commandLine)));
    StartRequest request;
    request.argv = SplitCommandLine(Cp1252ToUtf8(line));
    if (request.argv.empty()) return 0;
    request.searchPath = true;
    request.detached = true;
    return starter.Start(request);
}

} // namespace vaz
