// Libraries opened on first use: a table binds every function it lists, or is refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/LateLibrary.h"

extern "C" int vaz_function_no_library_has(int); // declared only, so that a table can name it

namespace {

#define LIBC_FUNCTIONS(F) F(strlen) F(strspn)
VAZ_LATE_TABLE(LibcFunctions, Libc, LIBC_FUNCTIONS, "libvaz-no-such-library.so.1", "libc.so.6")

#define MISSING_LIBRARY_FUNCTIONS(F) F(strlen)
VAZ_LATE_TABLE(MissingLibraryFunctions, MissingLibrary, MISSING_LIBRARY_FUNCTIONS, "libvaz-no-such-library.so.1")

#define MISSING_FUNCTION_FUNCTIONS(F) F(strlen) F(vaz_function_no_library_has)
VAZ_LATE_TABLE(MissingFunctionFunctions, MissingFunction, MISSING_FUNCTION_FUNCTIONS, "libc.so.6")

TEST(LateLibrary, ATableBindsFromTheFirstSonameThatOpensAndStaysBound) {
    const LibcFunctions* libc = Libc();
    ASSERT_NE(libc, nullptr);
    EXPECT_EQ(libc->strlen("vazavovu"), 8u);
    EXPECT_EQ(libc->strspn("6000/tcp", "0123456789"), 4u);
    EXPECT_EQ(Libc(), libc); // bound once
}

TEST(LateLibrary, AMissingLibraryOrFunctionRefusesTheWholeTableAndSaysWhy) {
    std::string why;
    EXPECT_EQ(MissingLibrary(&why), nullptr);
    EXPECT_NE(why.find("libvaz-no-such-library.so.1"), std::string::npos) << why;

    why.clear();
    EXPECT_EQ(MissingFunction(&why), nullptr);
    EXPECT_NE(why.find("vaz_function_no_library_has"), std::string::npos) << why;
    EXPECT_EQ(MissingFunction(), nullptr); // and stays refused
}

} // namespace
