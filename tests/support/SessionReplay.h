// Plays a session trace (written by the client's diagnostic trace) against the core, headless.
#pragma once

#include <string>

namespace vaz::test {

// Plays the trace at path with a fresh TypingHarness (records, keys); every reply that differs from the recorded
// one, and every line the player cannot take, is a GoogleTest failure naming the file and line.
void ReplaySession(const std::string& path);

} // namespace vaz::test
