// Builds the table that follows ESC 'G' in the display stream, shows it and sends the user's choice.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "link/LinkState.h"
#include "link/ReplyBuffer.h"
#include "screen/GridWindow.h"
#include "screen/ScreenModel.h"
#include "screen/ScreenState.h"

namespace vaz {

class Transmitter;

// A column list whose numbers are not two decimal digits. It ends the handling of the record
// (the general error handler shows it); the display stream is idle again before it is thrown.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the builder works on: its own fields, the display state it shares with the interpreter,
// and the reply buffer and terminal number for the answer.
struct GridParts {
    GridState& grid;
    ScreenModel& screen;
    ReplyBuffer& reply;
    const LinkState& link;
};

// Display states GridColumnList (the column list, up to TAB) and GridRows (captions and cells, up
// to CR). The interpreter hands over every byte in those states; the builder sets the display
// state itself, so that it is Text again before a conversion error leaves the byte's handling.
//
// Wire syntax after ESC 'G': two digits (the return column), then per column an alignment letter
// ('C' centred, 'D' right, any other left) and two digits (width in units of 8 pixels), TAB, one
// caption per column and then the cells, each ended by '|', CR. ESC abandons at any point.
//
// Choices where the protocol leaves us free:
//   - A column list that does not convert, or that names no column at all, is reported with an
//     EConvertError: the window is released, the display state is 0 again, and the rest of the
//     record is not interpreted (the bytes of the table would otherwise land on the screen).
//   - When no data row has the focus as the window closes (no rows, or a group row), the reply
//     is that of row 0: "000000" for a row-number reply, blanks of the column's width for a
//     column reply. Rows are numbered from 1, so the host can tell that nothing was chosen.
//   - A cell text longer than a reply can hold (1949 bytes) is cut to its first 1949 bytes.
class GridBuilder {
public:
    static constexpr size_t kMaxColumnList = 303; // 2 + 3 x 100 fits 100 columns

    GridBuilder(GridParts parts, Transmitter& transmitter, GridWindowFactory& windows);
    ~GridBuilder();
    GridBuilder(const GridBuilder&) = delete;
    GridBuilder& operator=(const GridBuilder&) = delete;

    // ESC 'G': a new table begins; its window is created.
    void Start();

    // One byte in display state GridColumnList or GridRows. On CR the window is shown modally and the reply is sent
    // before this returns, so the bytes after the CR are interpreted only after the reply.
    void Feed(uint8_t byte);

    // The display state was reset (clear screen, connection reset): a window not shown yet is
    // released; one that is open is closed, and no reply follows.
    void Release();

    // The reply: the return column's text padded with blanks to width, or, when the table has no
    // return column, the row number in six digits; sent as a kind 1 frame tagged with the
    // terminal number.
    void FechaGrid(int row, int width, std::string_view text);

    bool HasWindow() const { return window_ != nullptr; }

private:
    void ColumnListByte(uint8_t byte);
    void RowsByte(uint8_t byte);
    void BuildColumns();
    void CellComplete();
    void TableComplete();
    // Ends the table without a reply: window released, fields reset, display idle.
    void Abandon();
    void Reset();

    GridParts parts_;
    Transmitter& transmitter_;
    GridWindowFactory& windows_;
    std::unique_ptr<GridWindow> window_;
    bool showing_ = false;
    bool abandonedWhileShowing_ = false;
};

} // namespace vaz
