// What the benchmarks that run whole programs under an X server share: the X check, a scratch
// directory for the run, a copy of the client with its profile there, and starting a program.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace vaz::bench {

// False, with a message, when no X server is named; otherwise the programs' Qt uses X11.
inline bool UseXServer() {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no DISPLAY: run under an X server (Xvfb :N &; DISPLAY=:N ...)\n");
        return false;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

// A directory of the run's own under /tmp, removed with all it holds when the run ends.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix) {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(name.data()) != nullptr) path_ = name;
    }
    ~ScratchDirectory() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The client reads its profile beside the program, so it runs from a copy in `dir`, with
// `profile` (the lines of [Parametros]) as its vazavovu.ini. Gives the copy's path.
inline std::string CopyClient(const std::string& program, const std::string& dir, const std::string& profile) {
    const std::string client = dir + "/vazavovu";
    std::filesystem::copy_file(program, client);
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    std::ofstream(dir + "/vazavovu.ini") << "[Parametros]\r\n" << profile;
    return client;
}

// Starts `words` (the first is the program, looked up on PATH unless it names a path) in `dir`;
// -1 when it cannot be started.
inline pid_t Spawn(std::vector<std::string> words, const std::string& dir) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace vaz::bench
