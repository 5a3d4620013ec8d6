// Golden traces of typing: host screens in, keys into their fields, replies on the wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/GoldenTrace.h"
#include "support/TypingHarness.h"

namespace vaz::test {
namespace {

class TypingTrace : public ::testing::TestWithParam<std::string> {};

TEST_P(TypingTrace, Plays) {
    TypingHarness harness;
    GoldenTrace trace;
    harness.AddTraceDirectives(trace);
    trace.PlayFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, TypingTrace, ::testing::ValuesIn(GoldenTrace::GoldenFiles("typing_")),
                         [](const auto& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace vaz::test
