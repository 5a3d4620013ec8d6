// Host names looked up away from the main thread, so that a slow name server never freezes the window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vaz {

// One lookup's answer, shared by whoever resolves the name and whoever waits for it. The
// resolver writes only here, so a lookup that outlives its asker (the connect stopped waiting,
// the program is ending) touches nothing else.
class HostLookup {
public:
    // The answer, given once: the IPv4 address in network byte order, or nothing when the name
    // was not found. Later calls are ignored.
    void Finish(std::optional<uint32_t> address);
    bool Done() const;
    // Waits at most `timeout` for the answer; true once it is there.
    bool WaitFor(std::chrono::milliseconds timeout);
    // The answer; nothing while not Done.
    std::optional<uint32_t> Address() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::optional<uint32_t> address_;
};

// Starts lookups and returns at once; the answer comes in the HostLookup.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // name: trimmed and not empty.
    virtual std::shared_ptr<HostLookup> Start(const std::string& name) = 0;
};

// The system's resolver (IPv4), one detached thread per lookup holding nothing but the lookup.
class SystemHostResolver final : public HostResolver {
public:
    std::shared_ptr<HostLookup> Start(const std::string& name) override;
};

// The first IPv4 address of name (network byte order), waiting as long as the system takes.
std::optional<uint32_t> ResolveIPv4(const std::string& name);

} // namespace vaz
