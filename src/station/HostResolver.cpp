// Host name lookups on threads of their own.
#include "station/HostResolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

namespace vaz {

void HostLookup::Finish(std::optional<uint32_t> address) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
        done_ = true;
        address_ = address;
    }
    finished_.notify_all();
}

bool HostLookup::Done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

bool HostLookup::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] { return done_; });
}

std::optional<uint32_t> HostLookup::Address() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return address_;
}

std::optional<uint32_t> ResolveIPv4(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

std::shared_ptr<HostLookup> SystemHostResolver::Start(const std::string& name) {
    auto lookup = std::make_shared<HostLookup>();
    try {
        // Detached: nobody waits for a name server that does not answer. The thread owns its
        // copy of the name and a share of the lookup, nothing more.
        std::thread([lookup, name] { lookup->Finish(ResolveIPv4(name)); }).detach();
    } catch (const std::system_error&) {
        lookup->Finish(ResolveIPv4(name)); // no thread to be had: wait here, as before
    }
    return lookup;
}

} // namespace vaz
