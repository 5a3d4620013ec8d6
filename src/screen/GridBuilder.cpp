// Framing of the data-grid sequence: column list up to TAB, rows up to CR, ESC abandons.
#include "screen/GridBuilder.h"

namespace vaz {

namespace {
constexpr uint8_t kTab = 9;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEscape = 27;
} // namespace

uint16_t GridBuilder::Start() {
    return kColumnListState;
}

uint16_t GridBuilder::Feed(uint16_t state, uint8_t byte) {
    return state == kRowsState ? FeedRows(byte) : FeedColumnList(byte);
}

// A CR here is still part of the column list: only TAB ends it.
uint16_t GridBuilder::FeedColumnList(uint8_t byte) {
    if (byte == kEscape) return kDisplayIdle;
    if (byte == kTab) return kRowsState;
    return kColumnListState;
}

uint16_t GridBuilder::FeedRows(uint8_t byte) {
    if (byte == kEscape || byte == kCarriageReturn) return kDisplayIdle;
    return kRowsState;
}

} // namespace vaz
