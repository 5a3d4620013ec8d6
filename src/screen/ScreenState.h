// The screen floor's part of the terminal state: the dispatcher, the screen programs and stack, the fields' cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/ScreenModel.h"

namespace vaz {

// The record dispatcher's state; it persists across records.
struct DispatchState {
    uint16_t RecordState = 0;
    uint16_t ProgramNumber = 0;
    uint16_t WritePosition = 0;
    std::string HelpLine;          // help text since the last carriage return (code page 1252)
    uint16_t LoginAnswered = 0;
    std::array<char, 4> Tag{};
};

inline constexpr int kProgramCount = 50;
inline constexpr int kProgramSize = 1950;
inline constexpr int kFieldTableSize = 705;
inline constexpr int kStackLevels = 10;

// One saved screen: its field descriptors, its three planes and the field that had the focus.
struct SavedScreen {
    std::array<uint8_t, kFieldTableSize> FieldTable{};
    std::array<uint8_t, kCells> TextPlane{};
    std::array<uint8_t, kCells> ForePlane{};
    std::array<uint8_t, kCells> BackPlane{};
    uint16_t CurrentField = 0;
};

// Screen programs, the descriptors of the last program's fields and the screen stack.
struct ProgramState {
    std::array<std::array<uint8_t, kProgramSize>, kProgramCount> ScreenProgram{}; // programs 1..50 at 0..49
    std::array<uint8_t, kFieldTableSize> FieldTable{};
    std::array<SavedScreen, kStackLevels> ScreenStack{};
    uint16_t StackDepth = 0;
    uint16_t FocusField = 0;
};

inline constexpr uint16_t kNoField = 255;

// Which field covers each cell, and which field has the focus. The field list (one floor up) owns
// it; it is defined here because a saved screen keeps its focused field and the screen programs
// and the dispatcher read the field count.
struct FieldState {
    std::array<uint16_t, kCells> FieldCellMap;
    uint16_t FieldCount = 0;
    int32_t CurrentField = 0;
    FieldState() { FieldCellMap.fill(kNoField); }
};

} // namespace vaz
