// The single-instance guard: one connected copy per copy letter on the whole workstation.
#pragma once

#include <string>

#include "station/StationState.h"

namespace vaz {

// The guard's name for a copy letter: "VAZAVOVU" followed by the letter, if any.
std::string InstanceLockName(const std::string& copyLetter);

// A named lock shared by every user of the workstation: an flock() on "<dir>/<name>.lock".
// The kernel drops the lock when the holder closes it or dies, like the named object the
// guard stands for, so a crashed copy never blocks the next one. The descriptor is held in
// IdentityState::InstanceSemaphore from Executando until CloseExec.
class InstanceLock {
public:
    // The directory of the lock files; empty chooses /run/lock/vazavovu, or /tmp/vazavovu-locks
    // where /run/lock is not writable. It is created world-writable and sticky when absent.
    explicit InstanceLock(std::string dir = {});

    // True when another copy holds the lock of this name; then nothing is held. True also when
    // this state already holds a lock (this copy is connected): that lock stays held. False
    // when this copy now holds it, and also when the lock cannot be had at all (the connect goes
    // on without the guard).
    bool Executando(IdentityState& state, const std::string& name);

    // Releases the lock this copy holds, if any.
    void CloseExec(IdentityState& state);

    const std::string& Directory() const { return dir_; }

private:
    int OpenDirectory() const;

    std::string dir_;
};

} // namespace vaz
