// Tests of the single-instance guard: one holder per name, across processes, safe lock files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "station/InstanceLock.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "vazlockXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

class InstanceLockTest : public ::testing::Test {
protected:
    void TearDown() override {
        lock_.CloseExec(a_);
        lock_.CloseExec(b_);
        fs::remove_all(dir_);
    }

    fs::path dir_ = MakeTempDir();
    InstanceLock lock_{dir_.string()};
    IdentityState a_;
    IdentityState b_;
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstCloses) {
    EXPECT_FALSE(lock_.Executando(a_, "VAZAVOVU1"));
    EXPECT_GE(a_.InstanceSemaphore, 0);
    // Same process, same name: a second open of the file must see the first lock.
    EXPECT_TRUE(lock_.Executando(b_, "VAZAVOVU1"));
    EXPECT_EQ(b_.InstanceSemaphore, -1);
    lock_.CloseExec(a_);
    EXPECT_EQ(a_.InstanceSemaphore, -1);
    EXPECT_FALSE(lock_.Executando(b_, "VAZAVOVU1"));
    EXPECT_GE(b_.InstanceSemaphore, 0);
}

// A copy that holds its lock (it is connected) is refused a second one, of any name, and keeps
// the one it has: only CloseExec lets it go.
TEST_F(InstanceLockTest, AHolderIsRefusedAgainAndKeepsItsLock) {
    ASSERT_FALSE(lock_.Executando(a_, "VAZAVOVU1"));
    const int held = a_.InstanceSemaphore;
    for (const char* name : {"VAZAVOVU1", "VAZAVOVU2"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(lock_.Executando(a_, name));
        EXPECT_EQ(a_.InstanceSemaphore, held);
        EXPECT_TRUE(lock_.Executando(b_, "VAZAVOVU1")) << "the lock was let go";
    }
    EXPECT_FALSE(lock_.Executando(b_, "VAZAVOVU2"));
    lock_.CloseExec(a_);
    lock_.CloseExec(b_);
    EXPECT_FALSE(lock_.Executando(b_, "VAZAVOVU1"));
}

TEST_F(InstanceLockTest, DifferentNamesCoexist) {
    EXPECT_FALSE(lock_.Executando(a_, InstanceLockName("1")));
    EXPECT_FALSE(lock_.Executando(b_, InstanceLockName("2")));
    EXPECT_GE(a_.InstanceSemaphore, 0);
    EXPECT_GE(b_.InstanceSemaphore, 0);
    IdentityState noLetter;
    EXPECT_FALSE(lock_.Executando(noLetter, InstanceLockName("")));
    lock_.CloseExec(noLetter);
}

TEST(InstanceLockName, IsTheProgramNameAndTheLetter) {
    EXPECT_EQ(InstanceLockName("1"), "VAZAVOVU1");
    EXPECT_EQ(InstanceLockName(""), "VAZAVOVU");
    EXPECT_EQ(InstanceLockName("AB"), "VAZAVOVUA");
}

TEST_F(InstanceLockTest, LockIsSharedWithOtherUsersAndNotInherited) {
    const mode_t old = umask(077);
    const bool held = lock_.Executando(a_, "VAZAVOVU1");
    umask(old);
    ASSERT_FALSE(held);
    ASSERT_GE(a_.InstanceSemaphore, 0);
    EXPECT_EQ(fs::status(dir_ / "VAZAVOVU1.lock").permissions(), fs::perms(0666));
    EXPECT_NE(fcntl(a_.InstanceSemaphore, F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(InstanceLockTest, MissingDirectoryIsCreatedStickyAndOpenToAll) {
    const fs::path sub = dir_ / "locks";
    lock_ = InstanceLock(sub.string());
    const mode_t old = umask(022);
    const bool held = lock_.Executando(a_, "VAZAVOVU1");
    umask(old);
    EXPECT_FALSE(held);
    EXPECT_GE(a_.InstanceSemaphore, 0);
    struct stat st {};
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
}

// A child that takes the lock and then ends, by its own exit or by a kill: the lock must be free
// afterwards, as a crashed copy must not keep the next one out.
TEST_F(InstanceLockTest, LockOfADeadProcessIsFree) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "exited");
        int ready[2];
        int release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            IdentityState mine;
            InstanceLock childLock(dir_.string());
            const char got =
                childLock.Executando(mine, "VAZAVOVU1") ? 'n' : (mine.InstanceSemaphore >= 0 ? 'y' : 'f');
            (void)!write(ready[1], &got, 1);
            char go = 0;
            (void)!read(release[0], &go, 1); // wait for the parent; the lock is never released by us
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char got = 0;
        ASSERT_EQ(read(ready[0], &got, 1), 1);
        ASSERT_EQ(got, 'y');
        EXPECT_TRUE(lock_.Executando(a_, "VAZAVOVU1"));
        if (killed)
            kill(child, SIGKILL);
        else
            (void)!write(release[1], "x", 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ready[0]);
        close(release[1]);
        EXPECT_FALSE(lock_.Executando(a_, "VAZAVOVU1"));
        EXPECT_GE(a_.InstanceSemaphore, 0);
        lock_.CloseExec(a_);
    }
}

TEST_F(InstanceLockTest, OnlyARegularFileIsUsed) {
    const fs::path target = dir_ / "target";
    const fs::path lockFile = dir_ / "VAZAVOVU1.lock";
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"dangling symlink", [&] { fs::create_symlink(target, lockFile); }},
        {"symlink to a file",
         [&] {
             std::ofstream(target) << "x";
             fs::create_symlink(target, lockFile);
         }},
        {"fifo", [&] { mkfifo(lockFile.c_str(), 0666); }},
        {"directory", [&] { fs::create_directory(lockFile); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lockFile);
        fs::remove(target);
        c.plant();
        EXPECT_FALSE(lock_.Executando(a_, "VAZAVOVU1"));
        EXPECT_EQ(a_.InstanceSemaphore, -1);
        EXPECT_TRUE(fs::is_symlink(lockFile) || !fs::is_regular_file(lockFile));
        if (fs::exists(target)) { // the link's target was neither locked nor opened up
            EXPECT_NE(fs::status(target).permissions(), fs::perms(0666));
            const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
            close(fd);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link was followed";
        }
    }
}

TEST_F(InstanceLockTest, SymlinkedDirectoryIsRefused) {
    fs::create_directory(dir_ / "real");
    fs::create_directory_symlink(dir_ / "real", dir_ / "link");
    lock_ = InstanceLock((dir_ / "link").string());
    EXPECT_FALSE(lock_.Executando(a_, "VAZAVOVU1"));
    EXPECT_EQ(a_.InstanceSemaphore, -1);
    EXPECT_TRUE(fs::is_empty(dir_ / "real"));
}

TEST_F(InstanceLockTest, NameCannotLeaveTheDirectory) {
    for (const char* name : {"VAZAVOVU/", "../VAZAVOVU", "VAZAVOVU."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(lock_.Executando(a_, name));
        EXPECT_GE(a_.InstanceSemaphore, 0);
        EXPECT_TRUE(lock_.Executando(b_, name)); // a real, working lock
        lock_.CloseExec(a_);
    }
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "VAZAVOVU.lock"));
}

TEST_F(InstanceLockTest, UnusableDirectoryMeansNoGuard) {
    std::ofstream(dir_ / "file") << "x";
    lock_ = InstanceLock((dir_ / "file" / "locks").string());
    EXPECT_FALSE(lock_.Executando(a_, "VAZAVOVU1"));
    EXPECT_EQ(a_.InstanceSemaphore, -1);
}

} // namespace
} // namespace vaz
