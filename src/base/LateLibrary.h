// A shared library opened the first time a feature needs it, not when the program starts.
//
// Every library the program is linked with is mapped, relocated and initialised before main runs,
// with everything it pulls in: CUPS brings Kerberos and Avahi, GnuTLS its crypto libraries. Printing
// and TLS are needed only once connected, so their libraries are opened then, and the window comes
// up sooner. The library's header still declares its functions and types; only the linking waits.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace vaz {

class LateLibrary {
public:
    // The sonames to try, in order; the first that opens is the library.
    LateLibrary(std::initializer_list<const char*> sonames);
    LateLibrary(const LateLibrary&) = delete;
    LateLibrary& operator=(const LateLibrary&) = delete;
    // The library stays open until the program ends: its functions may be running on any thread.
    ~LateLibrary() = default;

    // Opens the library the first time it is asked for (from any thread); false when it cannot be
    // opened or lacks a symbol that was bound, with the reason in Error().
    bool Open();

    // The address of a symbol of the open library, or nullptr (recorded in Error()). Tables are
    // bound once, under the lock of a function-local static, so Error() is not written twice at once.
    void* Find(const char* symbol);

    // Binds one table entry to the symbol of the same name; false when it is missing.
    template <typename Pointer>
    bool Bind(Pointer& slot, const char* symbol) {
        slot = reinterpret_cast<Pointer>(Find(symbol));
        return slot != nullptr;
    }

    const std::string& Error() const { return error_; }

private:
    std::vector<const char*> sonames_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace vaz

// VAZ_LATE_TABLE(Type, Accessor, LIST, sonames...) declares a table of the functions LIST names
// (LIST is a macro that applies its argument to each name) and `const Type* Accessor(std::string*
// why = nullptr)`, which opens the library and binds the table the first time it is called, from any
// thread. It gives nullptr, with the reason in *why, when the library or one of the functions is
// missing. Each member is a pointer typed from the library header's own declaration of that name.
#define VAZ_LATE_MEMBER(name) decltype(&::name) name = nullptr;
#define VAZ_LATE_BIND(name) bound = library.Bind(table.name, #name) && bound;
#define VAZ_LATE_TABLE(Type, Accessor, LIST, ...)                                                     \
    struct Type {                                                                                     \
        LIST(VAZ_LATE_MEMBER)                                                                         \
    };                                                                                                \
    [[maybe_unused]] const Type* Accessor(std::string* why = nullptr) {                               \
        static ::vaz::LateLibrary library({__VA_ARGS__});                                             \
        static const Type* const ready = []() -> const Type* {                                        \
            static Type table;                                                                        \
            bool bound = library.Open();                                                              \
            if (bound) { LIST(VAZ_LATE_BIND) }                                                        \
            return bound ? &table : nullptr;                                                          \
        }();                                                                                          \
        if (ready == nullptr && why != nullptr) *why = library.Error();                               \
        return ready;                                                                                 \
    }
