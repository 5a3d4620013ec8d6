// Fuzz targets build their large state objects once and start each input from a fresh one in the
// same memory. A new heap block per input costs more than most inputs do: the terminal state is
// over 200 KB, and the sanitizer's allocator hands out newly mapped (and so newly zeroed) pages
// for blocks that size, a page fault per 4 KB.
#pragma once

#include <memory>

namespace vaz::fuzz {

// A value-initialised T, rebuilt in place on every call; the object lives until the process ends.
template <class T>
T& FreshInPlace() {
    static T* const object = new T();
    std::destroy_at(object);
    return *std::construct_at(object);
}

} // namespace vaz::fuzz
