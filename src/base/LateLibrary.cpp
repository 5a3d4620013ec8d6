// Opening a library on first use (see LateLibrary.h).
#include "base/LateLibrary.h"

#include <dlfcn.h>

namespace vaz {

LateLibrary::LateLibrary(std::initializer_list<const char*> sonames) : sonames_(sonames) {}

bool LateLibrary::Open() {
    std::call_once(once_, [this] {
        for (const char* soname : sonames_) {
            // RTLD_NOW: a library that lacks a function fails here, not in the middle of a job.
            handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
            if (handle_ != nullptr) return;
            const char* why = dlerror();
            error_ = why != nullptr ? why : std::string(soname) + ": cannot be opened";
        }
    });
    return handle_ != nullptr;
}

void* LateLibrary::Find(const char* symbol) {
    if (!Open()) return nullptr;
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (address == nullptr) {
        const char* why = dlerror();
        error_ = why != nullptr ? why : std::string(symbol) + ": not found";
    }
    return address;
}

} // namespace vaz
