// Receives the data-grid sequence that follows ESC 'G' in the display stream.
#pragma once

#include <cstdint>

#include "screen/ScreenModel.h"

namespace vaz {

// The display interpreter hands every byte after ESC 'G' to this builder while its state is
// GridColumnList (the column list, up to TAB) or GridRows (captions and cells, up to
// CR). For now it only follows the framing of the table: it builds no grid and sends no
// reply, but it gives the display stream back at the same bytes a finished or abandoned table
// would, so that the text after a table is drawn as text.
class GridBuilder {
public:
    // ESC 'G' arrived: a new table begins. Returns the display state to go on in.
    DisplayStep Start();

    // One byte of the table received in display state `state` (GridColumnList or GridRows).
    // Returns the next display state: Text when the table ended (CR after the column list) or was
    // abandoned (ESC).
    DisplayStep Feed(DisplayStep state, uint8_t byte);

private:
    DisplayStep FeedColumnList(uint8_t byte);
    DisplayStep FeedRows(uint8_t byte);
};

} // namespace vaz
