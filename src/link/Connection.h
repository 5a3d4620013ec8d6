// Connecting to the host and disconnecting: settings checks, the 10-second wait, the window's phases.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/ConnectionView.h"
#include "link/LinkState.h"
#include "link/ReplyBuffer.h"
#include "station/StationState.h"
#include "base/ProgramName.h"
#include "base/Timing.h"
#include "base/TimerService.h"

namespace vaz {

class AdapterSource;
class FrontEnd;
class HostResolver;
class InstanceLock;
class RecordQueues;
class TcpSocket;
class TLeitura;
class Transmitter;
class VolumeSerialSource;

// What SockConnect returns; the values are the ones its callers have always compared with.
enum class ConnectOutcome : int {
    Connected = 0,
    Failed = 1,   // refused, unreachable, the name did not resolve, or TLS was refused
    TimedOut = 2, // no connection within the wait
};

// What the connection asks of the floors above it (the screen, the dispatcher, the printer); the
// terminal wires them. Every hook must be set.
struct ConnectionHooks {
    // A new connection starts with a fresh record state and no fields.
    std::function<void()> resetSession;
    // LimpaTela: the screen model cleared.
    std::function<void()> clearScreen;
    // Opens the printer (its UTF-8 name) for the host's documents; true when it is open. A name the
    // spooler refuses leaves the spooler's message in `refusal`, and the connect stops.
    std::function<bool(const std::string& name, std::optional<std::string>& refusal)> openPrinter;
    // Closes the printer; a host document still open is ended (what it holds is printed).
    std::function<void()> closePrinter;
    // The connection has ended (the host dropped it or the user ended it): whatever was waiting
    // for the host ends too.
    std::function<void()> connectionEnded;
};

// What the connection works with; everything outlives the Connection.
struct ConnectionParts {
    LinkState& link;
    StartupState& startup;
    IdentityState& identity;
    ReplyBuffer& reply;
    FrontEnd& frontEnd;
    ConnectionView& view;
    TimerService& timers;
    const Timing& timing;
    const AdapterSource& adapters;
    const VolumeSerialSource& volume;
    InstanceLock& lock;
    // Looks host names up without blocking the main thread.
    HostResolver& resolver;
    ConnectionHooks hooks;
    Transmitter& transmitter;
    std::shared_ptr<RecordQueues> queues;
    // Turns the hand-over of queued screen records to the dispatcher on or off.
    std::function<void(bool)> enableDrain;
};

// One TCP connection at a time. Main thread only, except the host-closed notification, which the
// receive thread raises and which is carried over to the main thread.
//
// The socket library we stand on has no "connected" event: the connect is started non-blocking
// and SockConnect polls it in short slices, processing the window's events in between, so the
// window stays responsive and a silent host times out after the fixed wait, not the system's.
// A host name is looked up the same way, on a thread of the resolver's, within the same wait.
class Connection {
public:
    explicit Connection(ConnectionParts parts);
    ~Connection();

    // One connect attempt with every check; shows its own messages. True when connected and the
    // identification has been sent.
    bool Conecta();
    // Ends the connection if it is open; does nothing otherwise.
    void Desconecta();
    // Whether the socket is open (what the menu item asks to choose between its two jobs).
    bool Connected() const;

    // Connects to host at the address its check found, when it is a name (it is not looked up
    // a second time), or as given.
    ConnectOutcome SockConnect(uint16_t port, const std::string& host);

    void TcpSockConnected();
    // The disconnected notification, on the main thread. wasUp: LinkUp was 1 when it came.
    void TcpSockDisconnected(bool wasUp);
    void Timer_conTimer();
    // The disconnect reset; does nothing unless a disconnect has left one pending.
    void Timer_desconTimer();
    // A disconnect has scheduled the reset and it has not run yet.
    bool ResetPending() const { return resetPending_; }

    // The receive thread of the open connection, if any (tests watch it).
    const TLeitura* Reader() const { return reader_.get(); }

    // The identification payload after the three-blank tag: version and TerminalId, 18 bytes.
    static std::string IdentificationData(ReplyBuffer& reply, const std::string& terminalId);

private:
    bool Fail(const std::string& message);
    void ReadSettings();
    bool RunChecks(std::string& terminalId);
    bool HostKnown(const std::string& host);
    bool OpenPrinter();
    void StartReceiving();
    void StopReceiving();
    void EndClosedConnection();
    void SetConnectMenus(bool enabled);

    ConnectionParts p_;
    std::shared_ptr<TcpSocket> socket_;
    // Why the last SockConnect failed, when there is more to say than its result (TLS); shown
    // on the line after the connect message.
    std::string connectFailure_;
    std::unique_ptr<TLeitura> reader_;
    bool resetPending_ = false;
    // The address the host check found for a host name, for the connect that follows it;
    // nothing when the host is given as an address.
    std::optional<uint32_t> hostAddress_;
    // The receive thread saw the host close the connection while it was up (its notification
    // carries the same; this is for a Conecta that handles the end before the notification).
    std::atomic<bool> closedWhileUp_{false};
    // Shared with the work the receive thread posts, so that work can tell it is stale.
    std::shared_ptr<int> generation_;
};

} // namespace vaz
