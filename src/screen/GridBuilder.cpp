// The grid builder's two display states, the modal choice and the reply.
#include "screen/GridBuilder.h"

#include <algorithm>

#include "base/ControlBytes.h"
#include "base/Cp1252.h"
#include "link/Transmitter.h"

namespace vaz {

namespace {

constexpr uint8_t kCellEnd = '|';

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Control bytes as #NN, the rest as the character it is, for the error box.
std::string Shown(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        shown += b < 32 ? "#" + std::to_string(b) : Cp1252ToUtf8(std::string(1, c));
    }
    return shown;
}

// Two decimal digits, or the conversion error.
int TwoDigits(std::string_view text) {
    if (text.size() != 2 || !IsDigit(text[0]) || !IsDigit(text[1]))
        throw EConvertError("Especificação de grade inválida: \"" + Shown(text) + "\" !!!");
    return (text[0] - '0') * 10 + (text[1] - '0');
}

GridAlignment AlignmentOf(char letter) {
    if (letter == 'C') return GridAlignment::Centre;
    if (letter == 'D') return GridAlignment::Right;
    return GridAlignment::Left;
}

} // namespace

GridBuilder::GridBuilder(GridParts parts, Transmitter& transmitter, GridWindowFactory& windows)
    : parts_(parts), transmitter_(transmitter), windows_(windows) {}

GridBuilder::~GridBuilder() = default;

void GridBuilder::Start() {
    if (showing_) { // a table inside an open table's handling cannot be: drop the sequence
        parts_.screen.DisplayState = DisplayStep::Text;
        return;
    }
    window_.reset();
    Reset();
    window_ = windows_.CreateGridWindow();
    parts_.screen.DisplayState = DisplayStep::GridColumnList;
}

void GridBuilder::Feed(uint8_t byte) {
    // A grid state without a window was not entered through ESC 'G' (or is being shown): idle.
    if (!window_ || showing_) {
        if (!showing_) Abandon();
        return;
    }
    if (parts_.screen.DisplayState == DisplayStep::GridRows)
        RowsByte(byte);
    else
        ColumnListByte(byte);
}

void GridBuilder::ColumnListByte(uint8_t byte) {
    GridState& g = parts_.grid;
    if (byte == kEscape) return Abandon();
    if (byte == kTab) return BuildColumns();
    if (g.GridText.size() < kMaxColumnList) g.GridText.push_back(static_cast<char>(byte));
}

// TAB: the return column, then one column per three characters, at most 100.
void GridBuilder::BuildColumns() {
    GridState& g = parts_.grid;
    try {
        const std::string text = g.GridText;
        int returnColumn = TwoDigits(std::string_view(text).substr(0, std::min<size_t>(2, text.size())));
        std::vector<GridColumnSpec> columns;
        for (size_t pos = 2; pos < text.size() && columns.size() < kGridMaxColumns; pos += 3) {
            const std::string_view triple = std::string_view(text).substr(pos, 3);
            GridColumnSpec column;
            column.alignment = AlignmentOf(triple[0]);
            column.minWidth = 8 * TwoDigits(triple.substr(1));
            columns.push_back(column);
        }
        if (columns.empty()) throw EConvertError("Especificação de grade sem colunas !!!");
        if (returnColumn > static_cast<int>(columns.size())) returnColumn = 0;
        g.ReturnColumn = static_cast<uint16_t>(returnColumn);
        g.Table.columns = std::move(columns);
        g.Table.cells.clear();
        g.GridColumnCount = static_cast<uint16_t>(g.Table.columns.size());
    } catch (const EConvertError&) {
        Abandon();
        throw;
    }
    g.RowCount = 0;
    g.GridRow = 0;
    g.GridColumn = 0;
    g.GridText.clear();
    parts_.screen.DisplayState = DisplayStep::GridRows;
}

void GridBuilder::RowsByte(uint8_t byte) {
    if (byte == kEscape) return Abandon();
    if (byte == kCarriageReturn) return TableComplete();
    if (byte == kCellEnd) return CellComplete();
    parts_.grid.GridText.push_back(static_cast<char>(byte));
}

// The header's captions first; then cells, row after row. Each completed row adds the empty row
// that the next one fills, as the grid itself would; the CR takes the last one away again.
void GridBuilder::CellComplete() {
    GridState& g = parts_.grid;
    GridTable& t = g.Table;
    const size_t count = g.GridColumnCount;
    if (g.GridRow == 0) {
        t.columns[g.GridColumn].caption = std::move(g.GridText);
    } else {
        if (g.RowCount == 0) g.RowCount = 1;
        const size_t index = static_cast<size_t>(g.GridRow - 1) * count + g.GridColumn;
        if (t.cells.size() <= index) t.cells.resize(static_cast<size_t>(g.GridRow) * count);
        t.cells[index] = std::move(g.GridText);
    }
    g.GridText.clear();
    if (++g.GridColumn == static_cast<int32_t>(count)) {
        g.GridColumn = 0;
        ++g.RowCount;
        ++g.GridRow;
    }
}

void GridBuilder::TableComplete() {
    GridState& g = parts_.grid;
    GridTable& t = g.Table;
    g.RowCount = std::max(g.RowCount - 1, 0);
    t.cells.resize(static_cast<size_t>(g.RowCount) * g.GridColumnCount);
    t.windowHeight = GridWindowHeight(g.GridRow);

    showing_ = true;
    abandonedWhileShowing_ = false;
    GridChoice choice;
    try {
        choice = window_->ShowModal(t);
    } catch (...) {
        showing_ = false;
        Abandon();
        throw;
    }
    showing_ = false;
    if (abandonedWhileShowing_) return Abandon();

    // The window goes before the reply: sending may end the connection, whose reset clears the
    // screen and with it the grid.
    window_.reset();
    const bool chosen = choice.position.has_value() && choice.record < t.RowCount();
    const int row = chosen ? static_cast<int>(*choice.position + 1) : 0;
    int width = 0;
    std::string text;
    if (g.ReturnColumn != 0) {
        width = t.columns[g.ReturnColumn - 1].minWidth;
        if (chosen) text = t.Cell(choice.record, g.ReturnColumn - 1);
    }
    FechaGrid(row, width, text);
    Abandon();
}

void GridBuilder::FechaGrid(int row, int width, std::string_view text) {
    ReplyBuffer& reply = parts_.reply;
    reply.Clear();
    if (parts_.grid.ReturnColumn != 0)
        reply.Concatena(text, width, 'A'); // a text past the reply's limit is cut there
    else
        reply.Concatena(std::to_string(row), 6, 'N');
    const std::string_view bytes = reply.Reply();
    transmitter_.Transmite(1, parts_.link.TerminalNumber(), reinterpret_cast<const uint8_t*>(bytes.data()),
                           bytes.size());
}

void GridBuilder::Release() {
    if (showing_) {
        abandonedWhileShowing_ = true;
        window_->Abandon();
        return;
    }
    window_.reset();
    Reset();
}

void GridBuilder::Abandon() {
    window_.reset();
    Reset();
    parts_.screen.DisplayState = DisplayStep::Text;
}

void GridBuilder::Reset() {
    GridState& g = parts_.grid;
    g.GridText.clear();
    g.GridText.shrink_to_fit();
    g.ReturnColumn = 0;
    g.GridColumnCount = 0;
    g.GridRow = 0;
    g.GridColumn = 0;
    g.RowCount = 0;
    g.Table = GridTable{};
}

} // namespace vaz
