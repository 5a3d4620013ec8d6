// A one-way "stop now" flag that threads blocked in poll() can wait on beside their sockets.
#include "StopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace vaz::host {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_.Valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
}

void StopSignal::Raise() {
    if (raised_.exchange(true, std::memory_order_acq_rel)) return;
    const uint64_t one = 1;
    // The counter cannot overflow with a single write, so this write cannot fail.
    [[maybe_unused]] const ssize_t written = ::write(fd_.Get(), &one, sizeof one);
}

} // namespace vaz::host
