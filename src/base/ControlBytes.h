// The control bytes of the host's byte streams: screen data, screen programs, the display stream
// and the grid sequence. Both ends of the wire (the client and the demo host) use these.
#pragma once

#include <cstdint>

namespace vaz {

// Display stream (and the data grid inside it).
inline constexpr uint8_t kTab = 9;             // ends a grid's column list
inline constexpr uint8_t kFormFeed = 12;       // clears the screen
inline constexpr uint8_t kCarriageReturn = 13; // ends a help line, a grid's rows
inline constexpr uint8_t kEscape = 27;         // starts a sequence: ESC '=', ESC 'C', ESC 'G'; host commands

// Screen data: programs, help text and the screen stack.
inline constexpr uint8_t kProgramRun = 16;           // 16 nn: run screen program nn
inline constexpr uint8_t kScreenStack = 25;          // 25 'S' saves the screen, 25 'R' restores it
inline constexpr uint8_t kProgramStart = 26;         // 26 nn: program nn (help when 00) starts afresh
inline constexpr uint8_t kDescriptorIntroducer = 29; // inside a program: a field descriptor follows
inline constexpr uint8_t kProgramContinue = 30;      // 30 nn: program nn (help when 00) goes on
inline constexpr uint8_t kProgramEnd = 31;           // ends a program or the help text

} // namespace vaz
