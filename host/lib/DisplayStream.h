// Composes the display bytes of a host screen: form feed, cursor moves, coloured boxes and text.
#pragma once

#include <string>
#include <string_view>

namespace vaz::host {

// Every method checks its arguments against the 24 x 80 screen and throws std::out_of_range or
// std::invalid_argument, so a screen that would not show as meant is not sent at all.
class DisplayStream {
public:
    static constexpr int kRows = 24;
    static constexpr int kColumns = 80;

    // Byte 12: the client clears its screen and removes its fields.
    DisplayStream& Clear();
    // ESC '=' row+32 column+32.
    DisplayStream& MoveTo(int row, int column);
    // ESC 'C' top+32 left+32 rows+32 columns+32 fore back: colours the cells from (top, left) to
    // (top + rows, left + columns), both included. fore and back are colour codes '0'..'7'.
    DisplayStream& Box(int top, int left, int rows, int columns, char fore, char back);
    // A box whose cells are also blanked: a pop-up over what the screen shows (a box alone
    // colours the cells and leaves their characters).
    DisplayStream& Panel(int top, int left, int rows, int columns, char fore, char back);
    // Characters at the cursor. Only 32..126 show on the client; any other byte (a control byte
    // would start a sequence of its own) is written as '?'.
    DisplayStream& Text(std::string_view text);
    DisplayStream& TextAt(int row, int column, std::string_view text);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

} // namespace vaz::host
