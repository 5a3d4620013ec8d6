// The receive thread: reads the host's frames and queues them as records for the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/FrameReader.h"
#include "base/FrontEnd.h"
#include "link/RecordQueues.h"
#include "link/TcpSocket.h"
#include "link/Transmitter.h"

namespace vaz {

// One receive thread per connection. Each turn of its loop reads one frame (a keep-alive frame
// is answered by the FrameReader) and queues the record by its kind.
//
// Ownership and stopping. The thread is joinable; the TLeitura object owns it and its
// destructor stops and joins it. Joining never deadlocks, because the only time the reader waits
// for the main thread (the "Estouro do BUFFER !!!" box, which it must not outrun) it waits on a
// condition that RequestStop also satisfies: RequestStop sets the stop flag, releases any such
// wait and shuts the socket down, which wakes a read or a write blocked in the kernel at once.
// Everything else the reader calls from the main thread's side (PostToMain, the wake hook, the
// disconnect callback, Transmite) only posts work and returns.
//
// The socket and the queues are held by shared_ptr, so the reader keeps them alive for as long
// as it runs; in particular the QueueMutex inside RecordQueues can be released only when the
// reader can no longer take it, by construction. The work it posts to the main thread holds only
// a shared_ptr to a small control block and the FrontEnd, so it may safely run after the
// TLeitura is gone. The references in Links (transmitter, linkUp, frontEnd) must outlive the
// TLeitura object, which the main window guarantees by owning all of them.
class TLeitura {
public:
    // Why the thread ended.
    enum class EndReason { Running, Stopped, LinkDown, HostClosed, KeepAliveFailed, StoreFailed, Error };

    struct Links {
        std::shared_ptr<TcpSocket> socket;
        std::shared_ptr<RecordQueues> queues;
        Transmitter& transmitter;
        const std::atomic<bool>& linkUp;
        FrontEnd& frontEnd;
        // The PrinterNumber for the keep-alive answer, read on the receive thread.
        FrameReader::PrinterNumberFn printerNumber;
        // The disconnected notification: called on the receive thread when it finds that the
        // host closed the connection (never after RequestStop). It must only post work to the
        // main thread: it must neither wait for the main thread nor destroy this object.
        std::function<void()> onHostClosed;
    };

    explicit TLeitura(Links links);
    ~TLeitura();
    TLeitura(const TLeitura&) = delete;
    TLeitura& operator=(const TLeitura&) = delete;

    // Starts the thread; once only.
    void Start();

    // Asks the thread to end: sets the flag, ends a wait for a box and shuts the socket down.
    // Any thread; any number of times.
    void RequestStop();

    bool StopRequested() const;
    bool Running() const;
    EndReason Reason() const;

    // Waits at most timeout until the reader is blocked waiting for the user to close an overflow
    // box; true if it is. While it waits it reads nothing from the socket.
    bool WaitAwaitingAcknowledgement(std::chrono::milliseconds timeout) const;

    // Waits at most timeout for the thread to end; true if it has ended (or never started).
    bool WaitFinished(std::chrono::milliseconds timeout) const;

private:
    struct Control;

    void Execute();
    std::optional<EndReason> EndCondition() const;
    // One turn of the loop; a reason when the thread is to end.
    std::optional<EndReason> ReadOne(FrameReader& reader);
    std::optional<EndReason> Store(uint8_t kind, std::span<const uint8_t> payload);
    void ShowOverflowAndWait();
    void PostBox(const std::string& text);
    void Finish(EndReason reason);

    Links links_;
    std::shared_ptr<Control> control_;
    std::thread thread_;
};

} // namespace vaz
