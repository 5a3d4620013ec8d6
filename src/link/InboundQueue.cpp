// A bounded ring of host records: storing at the write index, taking from the read index.
#include "link/InboundQueue.h"

#include <cstring>
#include <stdexcept>

namespace vaz {

void InboundQueue::Push(uint8_t kind, std::span<const uint8_t> payload) {
    if (Full()) throw std::length_error("fila cheia");
    if (payload.size() > kMaxRecordSize - 1) throw std::length_error("registro longo demais");
    const size_t length = payload.size() + 1;
    auto block = std::make_unique_for_overwrite<uint8_t[]>(length);
    block[0] = kind;
    if (!payload.empty()) std::memcpy(block.get() + 1, payload.data(), payload.size());
    slots_[write_] = Slot{std::move(block), length};
    write_ = Next(write_);
    ++count_;
}

size_t InboundQueue::Pop(RecordBuffer& out) {
    if (count_ <= 0) return 0;
    Slot slot = std::move(slots_[read_]);
    slots_[read_] = Slot{};
    std::memcpy(out.data(), slot.block.get(), slot.length);
    read_ = Next(read_);
    --count_;
    return slot.length;
}

void InboundQueue::Clear() {
    for (Slot& slot : slots_) slot = Slot{};
    write_ = read_ = count_ = 0;
}

} // namespace vaz
