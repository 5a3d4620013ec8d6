// Framing of the data-grid sequence: column list up to TAB, rows up to CR, ESC abandons.
#include "screen/GridBuilder.h"

#include "base/ControlBytes.h"

namespace vaz {

DisplayStep GridBuilder::Start() {
    return DisplayStep::GridColumnList;
}

DisplayStep GridBuilder::Feed(DisplayStep state, uint8_t byte) {
    return state == DisplayStep::GridRows ? FeedRows(byte) : FeedColumnList(byte);
}

// A CR here is still part of the column list: only TAB ends it.
DisplayStep GridBuilder::FeedColumnList(uint8_t byte) {
    if (byte == kEscape) return DisplayStep::Text;
    if (byte == kTab) return DisplayStep::GridRows;
    return DisplayStep::GridColumnList;
}

DisplayStep GridBuilder::FeedRows(uint8_t byte) {
    if (byte == kEscape || byte == kCarriageReturn) return DisplayStep::Text;
    return DisplayStep::GridRows;
}

} // namespace vaz
