// krn-replay TRACE...: plays session traces (VAZAVOVU_TRACE or the profile's Rastro), records and
// the user's keys, against the client's core without a window and reports, by file and line, where
// its replies differ from the recorded ones. Exit status 0 when every trace replays clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/SessionReplay.h"

namespace {

class Replay : public ::testing::Test {
public:
    explicit Replay(std::string path) : path_(std::move(path)) {}
    void TestBody() override { vaz::test::ReplaySession(path_); }

private:
    std::string path_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: krn-replay TRACE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        ::testing::RegisterTest("Replay", path.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [path]() -> ::testing::Test* { return new Replay(path); });
    }
    return RUN_ALL_TESTS();
}
