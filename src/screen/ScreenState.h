// The screen floor's part of the terminal state: the dispatcher, the screen programs and stack, the fields' cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/GridTable.h"
#include "screen/ScreenModel.h"

namespace vaz {

// The control-code states of screen data. The numbers are the ones of the control-code table;
// the state persists across records, so a sequence may begin in one record and end in the next.
enum class RecordStep : uint16_t {
    ScreenData = 0,     // bytes go to the display; 26, 30, 16 and 25 start a sequence
    StartNumber = 1,    // after 26: the number of the program (or help, 0) that starts afresh
    ContinueNumber = 2, // after 30: the number of the program (or help, 0) that goes on
    RunNumber = 3,      // after 16: the number of the program to run
    ProgramBytes = 4,   // the bytes of a program or of the help text, up to 31
    StackCode = 5,      // after 25: 'S' saves the screen, 'R' restores it
};

// The record dispatcher's state; it persists across records.
struct DispatchState {
    RecordStep RecordState = RecordStep::ScreenData;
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

// The grid builder's fields; like the display state they persist across records, so a table may
// arrive in several.
struct GridState {
    std::string GridText;          // since the last delimiter: the column list, then one caption or cell
    uint16_t ReturnColumn = 0;     // 1-based column sent back; 0 = the row number
    uint16_t GridColumnCount = 0;  // 1-100 once the columns are built
    int32_t GridRow = 0;           // 0 while captions arrive, then 1 + the completed data rows
    int32_t GridColumn = 0;        // where the next caption or cell goes, from 0
    int32_t RowCount = 0;          // the grid's rows, the empty one for the next data row included
    GridTable Table;
};

} // namespace vaz
