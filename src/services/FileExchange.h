// The block-by-block exchange of one file with the host, as a state machine fed by events.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/InboundQueue.h"

namespace vaz {

class RecordDrain;
class RecordQueues;
class Transmitter;

// How an exchange ended.
enum class ExchangeEnd {
    Complete,        // receiving: the host's kind 4; sending: the local file was exhausted, kind 4 sent
    Cancelled,       // the user pressed Cancela: kind 4 sent
    HostCannotOpen,  // the host's kind 21
    WriteFailed,     // a block could not be written: kind 21 sent
    ReadFailed,      // the local file could not be read while sending: kind 4 sent
    ConnectionEnded, // the connection ended first: nothing sent
};

// What the exchange works with; everything outlives it.
struct ExchangeLinks {
    Transmitter& transmitter;
    RecordDrain& drain;   // Recebe with "F", and holding the screen records back
    RecordQueues& queues; // to drop file records left from an ended exchange
    std::atomic<bool>& cancelRequested;
    const std::atomic<bool>& linkUp; // an exchange started without a connection ends at once
    // Asks for Pump to run again soon on the main thread (after a burst of records).
    std::function<void()> wakeAgain;
    // Wakes the screen records' drain once the exchange has released it.
    std::function<void()> wakeDrain;
};

// One exchange at a time. Starting one sends the request (kind 5, "E" or "R" and the host's file
// name) and holds the drain, so no screen record is handled until the exchange ends. From then on
// the exchange advances only when told that something happened: Pump (a file record was queued,
// or the user pressed Cancela) and ConnectionEnded. Nothing waits or polls in between, so the
// window runs its events as usual, and nothing is handled re-entrantly: a Pump that arrives while
// one runs (from a box shown inside) is taken up by the running one.
//
// On each turn the exchange looks, in order, at the connection's end, at CancelRequested, then at
// the next file record. Records of a kind the current direction does not expect are skipped.
//
// The done callback runs once, after the exchange has left its state, so it may start the next
// exchange (a report's next file); the drain is released after it unless it did.
class FileExchange {
public:
    static constexpr size_t kBlockSize = 20000;

    using Done = std::function<void(ExchangeEnd end, const std::string& detail)>;
    using Progress = std::function<void(uint64_t count)>;

    struct Receiving {
        std::string hostName; // code page 1252, sent after "E"
        // Writes one block; false (with the system's text in error) when it could not be written.
        std::function<bool(const uint8_t* data, size_t size, std::string& error)> write;
        // The program update's blocks end with a byte that is not file data.
        bool lastByteNotData = false;
        Progress progress; // after each block written: the count of payload bytes received
    };

    struct Sending {
        std::string hostName; // code page 1252, sent after "R"
        // Reads up to size bytes; the number read (0 at the end), or -1 with the system's text.
        std::function<long(uint8_t* data, size_t size, std::string& error)> read;
        Progress progress; // after each block sent: the count of bytes sent
    };

    explicit FileExchange(ExchangeLinks links);
    ~FileExchange();
    FileExchange(const FileExchange&) = delete;
    FileExchange& operator=(const FileExchange&) = delete;

    // Starts an exchange; throws std::logic_error when one is running.
    void Receive(Receiving receiving, Done done);
    void Send(Sending sending, Done done);

    // Something may have happened: a file record arrived, or the user acted.
    void Pump();
    // The connection of the running exchange ended: it ends without another frame.
    void ConnectionEnded();

    bool Running() const { return mode_ != Mode::Idle; }

private:
    enum class Mode { Idle, Receiving, Sending };

    void Start(Mode mode, char request, const std::string& hostName, Done done);
    // One turn; false when the exchange ended or has nothing more to do now.
    bool Turn();
    void OnReceived(size_t length);
    void OnSendReady();
    void SendEmpty(uint8_t kind);
    void Finish(ExchangeEnd end, const std::string& detail = {});

    ExchangeLinks links_;
    Mode mode_ = Mode::Idle;
    Receiving receiving_;
    Sending sending_;
    Done done_;
    uint64_t count_ = 0;
    bool pumping_ = false;
    bool pumpAgain_ = false;
    bool connectionEnded_ = false;
    std::unique_ptr<RecordBuffer> record_;
    std::vector<uint8_t> block_;
};

} // namespace vaz
