// Receives the data-grid sequence that follows ESC 'G' in the display stream.
#pragma once

#include <cstdint>

namespace vaz {

// The display interpreter hands every byte after ESC 'G' to this builder while its state is
// kColumnListState (the column list, up to TAB) or kRowsState (captions and cells,
// up to CR). For now it only follows the framing of the table: it builds no grid and sends no
// reply, but it gives the display stream back at the same bytes a finished or abandoned table
// would, so that the text after a table is drawn as text.
class GridBuilder {
public:
    static constexpr uint16_t kColumnListState = 10;
    static constexpr uint16_t kRowsState = 11;
    static constexpr uint16_t kDisplayIdle = 0;

    // ESC 'G' arrived: a new table begins. Returns the display state to go on in.
    uint16_t Start();

    // One byte of the table received in display state `state` (10 or 11). Returns the next
    // display state: 0 when the table ended (CR after the column list) or was abandoned (ESC).
    uint16_t Feed(uint16_t state, uint8_t byte);

private:
    uint16_t FeedColumnList(uint8_t byte);
    uint16_t FeedRows(uint8_t byte);
};

} // namespace vaz
