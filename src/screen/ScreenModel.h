// The terminal's 24x80 screen: characters, two colour planes, cursor and the interpreter's state.
#pragma once

#include <array>
#include <cstdint>

namespace vaz {

inline constexpr int kRows = 24;
inline constexpr int kColumns = 80;
inline constexpr int kCells = kRows * kColumns; // 1920

inline constexpr uint8_t kDefaultFore = '7'; // white characters
inline constexpr uint8_t kDefaultBack = '0'; // on black

// Index of cell (row, column) in the planes: they are stored row by row.
constexpr int CellIndex(int row, int column) {
    return row * kColumns + column;
}

// The display interpreter's states. The numbers are the ones the display stream's table uses; the
// state persists across records and programs, so a sequence may be split anywhere.
enum class DisplayStep : uint16_t {
    Text = 0,           // text, form feed, or ESC starting a sequence
    Escape = 1,         // after ESC: '=', 'C' or 'G' selects the sequence
    CursorRow = 2,      // ESC '=': the row byte comes next
    CursorColumn = 3,   // then the column byte
    BoxTop = 4,         // ESC 'C': top, left, rows, columns, fore, back
    BoxLeft = 5,
    BoxHeight = 6,
    BoxWidth = 7,
    BoxFore = 8,
    BoxBack = 9,
    GridColumnList = 10, // ESC 'G': the grid's column list, up to TAB
    GridRows = 11,       // the grid's captions and cells, up to CR
};

struct ScreenModel {
    // Cell (r, c) is index r * 80 + c. TextPlane 0 means an empty cell.
    std::array<uint8_t, kCells> TextPlane{};
    std::array<uint8_t, kCells> ForePlane{};
    std::array<uint8_t, kCells> BackPlane{};
    uint16_t CursorRow = 0;
    uint16_t CursorColumn = 0;
    DisplayStep DisplayState = DisplayStep::Text;
    uint16_t BoxTop = 0, BoxLeft = 0, BoxHeight = 0, BoxWidth = 0;
    uint8_t BoxFore = 0, BoxBack = 0;

    ScreenModel() {
        ForePlane.fill(kDefaultFore);
        BackPlane.fill(kDefaultBack);
    }
};

} // namespace vaz
