// Fuzz targets build their large state objects in memory kept from one input to the next, each
// input starting from a fresh object. A new heap block per input costs more than most inputs do:
// the terminal state is over 200 KB, and the sanitizer's allocator hands out newly mapped (and so
// newly zeroed) pages for blocks that size, a page fault per 4 KB.
#pragma once

#include <memory>
#include <new>

namespace vaz::fuzz {

// A value-initialised T for the length of one input. It ends with the input, so that what the
// input allocated inside it is freed within the input: libFuzzer runs an input a second time, and
// then checks for leaks, whenever the input allocated more blocks than it freed.
template <class T>
class FreshInPlace {
public:
    FreshInPlace() : object_(std::construct_at(Memory())) {}
    ~FreshInPlace() { std::destroy_at(object_); }
    FreshInPlace(const FreshInPlace&) = delete;
    FreshInPlace& operator=(const FreshInPlace&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    static T* Memory() {
        static void* const memory = ::operator new(sizeof(T), std::align_val_t{alignof(T)});
        return static_cast<T*>(memory);
    }

    T* object_;
};

} // namespace vaz::fuzz
