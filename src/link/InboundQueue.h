// A bounded ring of host records: 501 slots, at most 500 records, each one block of its own length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vaz {

// Size of one host record at most: the kind byte and 20004 payload bytes.
inline constexpr size_t kMaxRecordSize = 20005;

// The buffer into which one record is copied for the main thread. One byte longer than the
// largest record, so that even that record ends with a zero byte for the dispatcher to stop at.
using RecordBuffer = std::array<uint8_t, kMaxRecordSize + 1>;

// One of the two inbound queues. It does no locking of its own: the owner guards every call
// with the one mutex that covers both queues.
class InboundQueue {
public:
    static constexpr int kSlots = 501; // one slot always stays free
    static constexpr int kCapacity = 500;

    InboundQueue() = default;
    InboundQueue(const InboundQueue&) = delete;
    InboundQueue& operator=(const InboundQueue&) = delete;

    int Count() const { return count_; }
    bool Full() const { return count_ >= kCapacity; }

    // Stores the record made of the kind byte and the payload in the slot at the write index.
    // Throws (std::length_error for a payload longer than 20004 bytes, std::bad_alloc) and
    // leaves the queue unchanged when the record cannot be stored. The caller checks Full().
    void Push(uint8_t kind, std::span<const uint8_t> payload);

    // Moves the oldest record into out and returns its length; 0 (out untouched) when empty.
    size_t Pop(RecordBuffer& out);

    // Drops every record.
    void Clear();

private:
    static int Next(int index) { return index == kSlots - 1 ? 0 : index + 1; }

    struct Slot {
        std::unique_ptr<uint8_t[]> block;
        size_t length = 0;
    };

    std::array<Slot, kSlots> slots_{};
    int write_ = 0;
    int read_ = 0;
    int count_ = 0;
};

} // namespace vaz
