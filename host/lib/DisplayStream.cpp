// Composes the display bytes of a host screen: form feed, cursor moves, coloured boxes and text.
#include "DisplayStream.h"

#include <stdexcept>

#include "base/ControlBytes.h"

namespace vaz::host {

namespace {

// Coordinates travel as the value plus 32, so they are printable bytes.
char Coordinate(int value) {
    return static_cast<char>(value + 32);
}

void CheckCell(int row, int column) {
    if (row < 0 || row >= DisplayStream::kRows || column < 0 || column >= DisplayStream::kColumns)
        throw std::out_of_range("cell outside the 24 x 80 screen");
}

void CheckColour(char code) {
    if (code < '0' || code > '7') throw std::invalid_argument("colour code must be '0'..'7'");
}

} // namespace

DisplayStream& DisplayStream::Clear() {
    bytes_ += kFormFeed;
    return *this;
}

DisplayStream& DisplayStream::MoveTo(int row, int column) {
    CheckCell(row, column);
    bytes_ += {kEscape, '=', Coordinate(row), Coordinate(column)};
    return *this;
}

DisplayStream& DisplayStream::Box(int top, int left, int rows, int columns, char fore, char back) {
    CheckCell(top, left);
    if (rows < 0 || columns < 0) throw std::out_of_range("box extent is negative");
    CheckCell(top + rows, left + columns);
    CheckColour(fore);
    CheckColour(back);
    bytes_ +=
        {kEscape, 'C', Coordinate(top), Coordinate(left), Coordinate(rows), Coordinate(columns), fore, back};
    return *this;
}

DisplayStream& DisplayStream::Panel(int top, int left, int rows, int columns, char fore, char back) {
    Box(top, left, rows, columns, fore, back);
    for (int row = top; row <= top + rows; ++row)
        TextAt(row, left, std::string(static_cast<size_t>(columns) + 1, ' '));
    return *this;
}

DisplayStream& DisplayStream::Text(std::string_view text) {
    for (const char c : text)
        bytes_ += (c >= 32 && c <= 126) ? c : '?';
    return *this;
}

DisplayStream& DisplayStream::TextAt(int row, int column, std::string_view text) {
    return MoveTo(row, column).Text(text);
}

} // namespace vaz::host
