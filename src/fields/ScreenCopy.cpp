// The text a rectangle of cells copies.
#include "fields/ScreenCopy.h"

#include <algorithm>
#include <array>

#include "base/Cp1252.h"
#include "fields/FieldList.h"

namespace vaz {

CellBox BoxBetween(CellPosition a, CellPosition b) {
    const auto row = [](int r) { return std::clamp(r, 0, kRows - 1); };
    const auto col = [](int c) { return std::clamp(c, 0, kColumns - 1); };
    return {row(std::min(a.row, b.row)), col(std::min(a.col, b.col)), row(std::max(a.row, b.row)),
            col(std::max(a.col, b.col))};
}

std::string CopiedText(const ScreenModel& screen, const FieldState& fieldCells, const FieldList& fields,
                       const CellBox& box) {
    // The screen's characters, with every field's cells as its control shows them.
    std::array<uint8_t, kCells> shown = screen.TextPlane;
    std::array<bool, kCells> secret{};
    for (int n = 0; n < fields.Count(); ++n) {
        const FieldControl* control = fields.Control(n);
        if (control == nullptr) continue;
        const FieldEntry& entry = fields.Entry(n);
        const std::string text = control->Text();
        if (control->Params().hidden) {
            // The screen may hold the hidden text under the field and past its cells (a field
            // leaving copies its whole text into the screen).
            const size_t reach = std::max<size_t>({entry.CellCount, entry.L, text.size()});
            const size_t end = std::min<size_t>(entry.FirstCell + reach, kCells);
            for (size_t i = entry.FirstCell; i < end && entry.CellCount > 0; ++i)
                secret[i] = true;
        }
        for (size_t i = entry.FirstCell; i < static_cast<size_t>(entry.FirstCell) + entry.CellCount && i < kCells; ++i) {
            if (fieldCells.FieldCellMap[i] != n) continue;
            const size_t k = i - entry.FirstCell;
            shown[i] = k < text.size() ? static_cast<uint8_t>(text[k]) : ' ';
        }
    }
    for (size_t i = 0; i < kCells; ++i) {
        const uint16_t owner = fieldCells.FieldCellMap[i];
        if (owner != kNoField && owner < fields.Count() && fields.Control(owner) != nullptr &&
            fields.Control(owner)->Params().hidden)
            secret[i] = true;
    }

    std::string bytes;
    for (int row = box.top; row <= box.bottom; ++row) {
        std::string line;
        for (int col = box.left; col <= box.right; ++col) {
            const size_t i = static_cast<size_t>(CellIndex(row, col));
            const uint8_t c = shown[i];
            line += (secret[i] || c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        if (row > box.top) bytes += '\n';
        bytes += line;
    }
    return Cp1252ToUtf8(bytes);
}

} // namespace vaz
