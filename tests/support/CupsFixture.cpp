// A private CUPS scheduler for tests: own configuration, socket, raw queues and a file backend.
#include "support/CupsFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cups/cups.h>

namespace fs = std::filesystem;

namespace vaz::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kStopLimit = std::chrono::seconds(5);
constexpr auto kJobLimit = std::chrono::seconds(30);
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// The backend cupsd runs for every job on our queues. The spooled file comes as argv[6] when
// there is no filter in between (a raw queue), otherwise on stdin. Writing to a hidden name and
// renaming makes the job file appear only once it is complete.
constexpr const char* kBackendScript = R"(#!/bin/sh
# Test backend: stores each job's bytes as job-<id>.bin in the folder named by the device URI.
if [ $# -eq 0 ]; then
    echo 'direct testfile "Unknown" "Test file backend"'
    exit 0
fi
dir="${DEVICE_URI#testfile:}"
part="$dir/.job-$1.part"
if [ -n "$6" ]; then
    cat "$6" > "$part" || exit 1
else
    cat > "$part" || exit 1
fi
printf '%s' "$3" > "$dir/job-$1.title" || exit 1
mv "$part" "$dir/job-$1.bin" || exit 1
exit 0
)";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    fs::permissions(path, mode);
}

void MakeDir(const fs::path& path, fs::perms mode) {
    fs::create_directories(path);
    fs::permissions(path, mode);
}

// Looks in the admin folders first: root's PATH usually has them, a user's may not.
std::string FindProgram(const std::string& name) {
    std::vector<std::string> dirs = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
    if (const char* path = std::getenv("PATH")) {
        std::stringstream parts(path);
        for (std::string dir; std::getline(parts, dir, ':');)
            if (!dir.empty()) dirs.push_back(dir);
    }
    for (const auto& dir : dirs) {
        fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

void Pause(std::chrono::milliseconds& delay) {
    std::this_thread::sleep_for(delay);
    delay = std::min(delay * 2, std::chrono::milliseconds(50));
}

// fork + exec with stdin from /dev/null and both outputs into `logPath`. Everything the child
// touches is prepared before the fork.
pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath, bool ownGroup) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        if (ownGroup) setpgid(0, 0);
        // A test process that crashes or is killed must not leave a scheduler behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool SocketAnswers(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

} // namespace

CupsFixture::CupsFixture() {
    try {
        CreateTree();
        LinkServerBin();
        WriteConfiguration();
        StartScheduler();
        WaitUntilAnswering();
        PointClientsHere();
    } catch (...) {
        StopScheduler();
        RestoreEnvironment();
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
        throw;
    }
}

CupsFixture::~CupsFixture() {
    StopScheduler();
    RestoreEnvironment();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// Backends run as user lp, so every folder on the way must be traversable and the output
// folders writable by it.
void CupsFixture::CreateTree() {
    char tmpl[] = "/tmp/vazcups-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error(std::string("mkdtemp failed: ") + std::strerror(errno));
    root_ = tmpl;
    socket_ = root_ + "/cups.sock";
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root_, open);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "sbin", "bin/backend", "out"})
        MakeDir(fs::path(root_) / sub, open);
}

// ServerBin is the system's, except for the backend folder, which holds only our backend.
// cupsd itself runs from a copy: a confinement profile for the system binary (AppArmor on a
// default Debian install) would keep it out of our temporary folder.
void CupsFixture::LinkServerBin() const {
    const std::string cupsd = FindProgram("cupsd");
    if (cupsd.empty())
        throw std::runtime_error(
            "cupsd not found: the CUPS tests need the Debian packages cups and cups-client");
    if (!fs::is_directory(kSystemServerBin))
        throw std::runtime_error(std::string(kSystemServerBin) + " missing: install the Debian package cups");
    for (const auto& entry : fs::directory_iterator(kSystemServerBin)) {
        if (entry.path().filename() == "backend") continue;
        fs::create_symlink(entry.path(), fs::path(root_) / "bin" / entry.path().filename());
    }
    const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    WriteFile(fs::path(root_) / "bin/backend/testfile", kBackendScript, exec);
    fs::copy_file(cupsd, fs::path(root_) / "sbin/cupsd");
    fs::permissions(fs::path(root_) / "sbin/cupsd", exec);
}

void CupsFixture::WriteConfiguration() const {
    std::ostringstream conf;
    conf << "Listen " << socket_ << "\n"
         << "LogLevel info\nMaxLogSize 0\nBrowsing No\nWebInterface No\n"
         << "ErrorPolicy abort-job\nPreserveJobHistory Yes\nPreserveJobFiles No\n"
         << "DefaultAuthType None\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
    std::ostringstream files;
    files << "ServerRoot " << root_ << "\n"
          << "RequestRoot " << root_ << "/spool\n"
          << "TempDir " << root_ << "/tmp\n"
          << "CacheDir " << root_ << "/cache\n"
          << "StateDir " << root_ << "/state\n"
          << "ServerBin " << root_ << "/bin\n"
          << "AccessLog " << root_ << "/log/access_log\n"
          << "ErrorLog " << root_ << "/log/error_log\n"
          << "PageLog " << root_ << "/log/page_log\n"
          << "Printcap " << root_ << "/printcap\n"
          << "FileDevice No\n";
    if (geteuid() == 0) files << "User lp\nGroup lp\nSystemGroup root\n";
    const auto rw =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    WriteFile(fs::path(root_) / "cupsd.conf", conf.str(), rw);
    WriteFile(fs::path(root_) / "cups-files.conf", files.str(), rw);
}

void CupsFixture::StartScheduler() {
    pid_ = Spawn({root_ + "/sbin/cupsd", "-f", "-c", root_ + "/cupsd.conf", "-s", root_ + "/cups-files.conf"},
                 root_ + "/log/cupsd.out", true);
}

// Polls the socket with a growing pause and a hard limit; fails at once if cupsd exits.
void CupsFixture::WaitUntilAnswering() {
    const auto deadline = Clock::now() + kStartLimit;
    auto delay = std::chrono::milliseconds(2);
    while (!SocketAnswers(socket_)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("cupsd exited at start-up (status " + std::to_string(status) + "):\n" +
                                     ErrorLog());
        }
        if (Clock::now() > deadline) throw std::runtime_error("cupsd did not answer in time:\n" + ErrorLog());
        Pause(delay);
    }
}

void CupsFixture::StopScheduler() {
    if (pid_ <= 0) return;
    // The group holds cupsd and whatever it started; it is still ours until cupsd is reaped.
    kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + kStopLimit;
    auto delay = std::chrono::milliseconds(2);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        Pause(delay);
    }
    pid_ = -1;
}

// Clients in this process (and the lpadmin we run) talk to our scheduler only, and no user or
// system default leaks in from lpoptions or the environment. (libcups keeps the HOME of its first
// call, so later fixtures in the same process still see the first one's empty folder.)
void CupsFixture::PointClientsHere() {
    const std::vector<std::pair<std::string, const char*>> vars = {{"CUPS_SERVER", socket_.c_str()},
                                                                   {"CUPS_SERVERROOT", root_.c_str()},
                                                                   {"HOME", root_.c_str()},
                                                                   {"LPDEST", nullptr},
                                                                   {"PRINTER", nullptr}};
    for (const auto& [name, value] : vars) {
        const char* old = std::getenv(name.c_str());
        savedEnv_.push_back({name, {old != nullptr, old ? old : ""}});
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    cupsSetServer(socket_.c_str());
}

void CupsFixture::RestoreEnvironment() {
    for (const auto& [name, old] : savedEnv_) {
        if (old.first)
            setenv(name.c_str(), old.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    if (!savedEnv_.empty()) cupsSetServer(nullptr);
    savedEnv_.clear();
}

void CupsFixture::RunAdmin(const std::vector<std::string>& args) const {
    const std::string lpadmin = FindProgram("lpadmin");
    if (lpadmin.empty())
        throw std::runtime_error("lpadmin not found: install the Debian package cups-client");
    std::vector<std::string> argv = {lpadmin};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = root_ + "/log/lpadmin.out";
    std::error_code ignored;
    fs::remove(log, ignored);
    pid_t pid = Spawn(argv, log, false);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string cmd;
        for (const auto& a : argv)
            cmd += a + " ";
        throw std::runtime_error("failed: " + cmd + "\n" + ReadAll(log) + ErrorLog());
    }
}

std::string CupsFixture::QueueDir(const std::string& queue) const {
    return root_ + "/out/" + queue;
}

void CupsFixture::AddRawQueue(const std::string& name) {
    MakeDir(QueueDir(name), fs::perms::all);
    RunAdmin({"-p", name, "-E", "-v", "testfile:" + QueueDir(name)});
}

void CupsFixture::SetDefault(const std::string& name) {
    RunAdmin({"-d", name});
}

// LPDEST rather than an lpoptions file: libcups reads the environment variable on every lookup,
// but remembers HOME from its first call in the thread.
void CupsFixture::SetUserDefault(const std::string& name) {
    setenv("LPDEST", name.c_str(), 1);
}

void CupsFixture::DeleteQueue(const std::string& name) {
    RunAdmin({"-x", name});
}

// Waits on the folder's rename events rather than re-reading it on a clock.
CupsFixture::StoredJob CupsFixture::WaitForJob(const std::string& queue, int jobId) {
    const fs::path base = fs::path(QueueDir(queue)) / ("job-" + std::to_string(jobId));
    const fs::path file = base.string() + ".bin";
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) throw std::runtime_error(std::string("inotify_init1 failed: ") + std::strerror(errno));
    inotify_add_watch(fd, QueueDir(queue).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    const auto deadline = Clock::now() + kJobLimit;
    while (!fs::exists(file)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            close(fd);
            throw std::runtime_error("job file " + file.string() + " did not appear:\n" + ErrorLog());
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) > 0) {
            char events[4096];
            while (read(fd, events, sizeof(events)) > 0) {
            }
        }
    }
    close(fd);
    return {ReadAll(base.string() + ".title"), ReadAll(file)};
}

std::vector<std::string> CupsFixture::StoredJobs(const std::string& queue) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(QueueDir(queue))) {
        std::string name = entry.path().filename().string();
        if (name.rfind("job-", 0) == 0 && name.size() > 8 && name.ends_with(".bin")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CupsFixture::ErrorLog() const {
    return ReadAll(fs::path(root_) / "log/error_log") + ReadAll(fs::path(root_) / "log/cupsd.out");
}

} // namespace vaz::test
