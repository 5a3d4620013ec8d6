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

struct ScreenModel {
    // Cell (r, c) is index r * 80 + c. TextPlane 0 means an empty cell.
    std::array<uint8_t, kCells> TextPlane{};
    std::array<uint8_t, kCells> ForePlane{};
    std::array<uint8_t, kCells> BackPlane{};
    uint16_t CursorRow = 0;
    uint16_t CursorColumn = 0;
    uint16_t DisplayState = 0;
    uint16_t BoxTop = 0, BoxLeft = 0, BoxHeight = 0, BoxWidth = 0;
    uint8_t BoxFore = 0, BoxBack = 0;

    ScreenModel() {
        ForePlane.fill(kDefaultFore);
        BackPlane.fill(kDefaultBack);
    }
};

} // namespace vaz
