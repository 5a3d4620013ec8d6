// A private CUPS scheduler for tests: own configuration, socket, raw queues and a file backend.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vaz::test {

// Starts cupsd in a fresh temporary folder, listening only on <folder>/cups.sock, and points this
// process's CUPS clients at it. Queues created here print through a small backend that stores
// each job's bytes as <folder>/out/<queue>/job-<id>.bin, so a test reads back exactly what the
// spooler received. The scheduler is stopped (and the folder removed) by the destructor; if the
// test process dies first, the kernel stops it too.
//
// Construction throws std::runtime_error with the reason when the scheduler cannot be started,
// so a machine without CUPS fails the test loudly rather than skipping it.
class CupsFixture {
public:
    // What the backend stored for one job.
    struct StoredJob {
        std::string title;
        std::string data;
    };

    CupsFixture();
    ~CupsFixture();
    CupsFixture(const CupsFixture&) = delete;
    CupsFixture& operator=(const CupsFixture&) = delete;

    const std::string& SocketPath() const { return socket_; }

    // A raw queue (no driver, bytes pass unchanged) that is enabled and accepting jobs.
    void AddRawQueue(const std::string& name);
    // Makes a queue the scheduler's default destination.
    void SetDefault(const std::string& name);
    // Makes a queue this user's own default (LPDEST), which outranks the scheduler's.
    void SetUserDefault(const std::string& name);
    void DeleteQueue(const std::string& name);

    // Stops the scheduler early; clients stay pointed at its (now silent) socket.
    void Stop() { StopScheduler(); }

    // Waits (bounded) until the backend has stored job `jobId` of `queue`.
    StoredJob WaitForJob(const std::string& queue, int jobId);
    // Names of the job files already stored for `queue`, sorted.
    std::vector<std::string> StoredJobs(const std::string& queue) const;

    // The scheduler's error log, for failure messages.
    std::string ErrorLog() const;

private:
    void CreateTree();
    void WriteConfiguration() const;
    void LinkServerBin() const;
    void StartScheduler();
    void WaitUntilAnswering();
    void StopScheduler();
    void PointClientsHere();
    void RestoreEnvironment();
    void RunAdmin(const std::vector<std::string>& args) const;
    std::string QueueDir(const std::string& queue) const;

    std::string root_;
    std::string socket_;
    pid_t pid_ = -1;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> savedEnv_;
};

} // namespace vaz::test
