// Table-driven tests print a case by its name: gtest would otherwise print a parameter it does not
// know how to print as a dump of its bytes. A test file brings it in with
// `using vaz::test::PrintTo;` inside the namespace of its case structs.
#pragma once

#include <concepts>
#include <ostream>
#include <string_view>

namespace vaz::test {

template <typename Case>
    requires requires(const Case& c) {
        { c.name } -> std::convertible_to<std::string_view>;
    }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace vaz::test
