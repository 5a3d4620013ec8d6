// Plays a session trace against the core, headless.
#include "support/SessionReplay.h"

#include "support/TypingHarness.h"
#include "support/GoldenTrace.h"

namespace vaz::test {

void ReplaySession(const std::string& path) {
    TypingHarness core;
    GoldenTrace trace;
    core.AddTraceDirectives(trace);
    trace.PlayFile(path);
}

} // namespace vaz::test
