// The terminal's core, assembled: screen, dispatcher, queues, connection and spooler, without a window.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "link/Connection.h"
#include "link/ConnectionView.h"
#include "terminal/SessionTrace.h"
#include "terminal/TerminalState.h"
#include "base/Timing.h"
#include "base/TimerService.h"

namespace vaz {

class AdapterSource;
class Connection;
class DisplayInterpreter;
class FrontEnd;
class GridBuilder;
class GridWindowFactory;
class HostResolver;
class InstanceLock;
class FieldControlFactory;
class FileExchange;
class FileTransfers;
class FormattedReport;
class MessagePanel;
class ReportMaker;
class ProcessStarter;
class ProgramUpdate;
class TransferPanel;
class FieldEditor;
class FieldList;
class Keyboard;
class KeyboardSeat;
class PrintJobs;
class RAWPrinting;
class RecordDispatcher;
class RecordDrain;
class RecordQueues;
class ReportCapture;
class KeyRecorder;
class ReportSeat;
class Transmitter;
class VolumeSerialSource;

// Settings a test (or a later configuration) may change; the defaults are the program's own.
struct TerminalOptions {
    Timing timing;
    std::string lockDir;                      // empty: the system's lock directory
    const AdapterSource* adapters = nullptr;  // nullptr: the machine's network adapters
    const VolumeSerialSource* volume = nullptr; // nullptr: the root volume
    FieldControlFactory* fieldControls = nullptr; // the window's edit controls; nullptr: none
    KeyboardSeat* keyboard = nullptr; // beep, focus and help window for the keys; nullptr: none
    ReportSeat* reports = nullptr;    // progress panel and report viewer; nullptr: none
    GridWindowFactory* gridWindows = nullptr; // the table chooser's window; nullptr: the first row is chosen
    TraceOptions trace;               // the diagnostic trace; an empty path: none
    TransferPanel* transferPanel = nullptr; // the progress panel of transfers; nullptr: none
    std::string homeDir;                    // where drive C: of host paths lies; empty: the user's home
    ProcessStarter* processes = nullptr;    // starts local programs; nullptr: posix_spawn
    std::string programFile;                // what an update replaces; empty: the running executable
    // The report engine and its windows for command 6; nullptr: the report files are received and
    // imported, and nothing is printed or shown.
    ReportMaker* reportMaker = nullptr;
    MessagePanel* messagePanel = nullptr; // pn_msg for command 6; nullptr: none
    HostResolver* resolver = nullptr;       // looks host names up; nullptr: the system's resolver
};

// Everything the main window drives, built once and owned by it. The window supplies the front
// end, its controls and its timers; the logic stays here, where tests drive it without a window.
class Terminal {
public:
    Terminal(TerminalState& state, FrontEnd& frontEnd, ConnectionView& view, TimerService& timers,
             TerminalOptions options = {});
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The menu item that connects when idle and disconnects when connected.
    void ConexaoClick();
    bool Conecta();
    void Desconecta();

    // A timer's tick, on the main thread.
    void OnTimer(TimerId id);

    // Hands every queued screen record to the dispatcher (the receive timer's work). It runs by
    // itself whenever the receive thread queues a screen record while the drain is enabled.
    void DrainRecords();

    TerminalState& State() { return state_; }
    Connection& Link() { return *connection_; }
    DisplayInterpreter& Display() { return *display_; }
    RecordDispatcher& Dispatcher() { return *dispatcher_; }
    RecordQueues& Queues() { return *queues_; }
    RecordDrain& Drain() { return *drain_; }
    Transmitter& Sender() { return *transmitter_; }
    RAWPrinting& Printer() { return *printer_; }
    FieldList& Fields() { return *fieldLayer_; }
    GridBuilder& Grid() { return *grid_; }
    FieldEditor& Editor() { return *editor_; }
    Keyboard& Keys() { return *keyboard_; }
    PrintJobs& Jobs() { return *printJobs_; }
    ReportCapture& Reports() { return *reports_; }
    // The diagnostic trace, or nullptr when none is written.
    SessionTrace* Trace() { return trace_.get(); }
    FileExchange& Exchange() { return *exchange_; }
    FileTransfers& Transfers() { return *transfers_; }
    ProgramUpdate& Update() { return *update_; }
    // Command 6: its files, the import and the report variables.
    FormattedReport& FormattedReports() { return *formatted_; }

    // bt_cancelaClick: the running transfer ends at its next turn, which is now.
    void CancelTransfer();
    const Timing& Times() const { return options_.timing; }

private:
    void EnableDrain(bool enabled);
    void StartTrace();
    void WakeDrain();
    void WakeExchange();
    std::string TerminalId() const;
    ConnectionHooks ConnectionHooksOf();
    void WireReports();
    void WireFormattedReports();

    TerminalState& state_;
    FrontEnd& frontEnd_;
    TerminalOptions options_;

    std::unique_ptr<AdapterSource> ownAdapters_;
    std::unique_ptr<VolumeSerialSource> ownVolume_;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<HostResolver> ownResolver_;
    std::unique_ptr<RAWPrinting> printer_;
    std::unique_ptr<FieldControlFactory> ownFieldControls_;
    std::unique_ptr<FieldList> fieldLayer_;
    std::unique_ptr<GridWindowFactory> ownGridWindows_;
    std::unique_ptr<GridBuilder> grid_;
    std::unique_ptr<DisplayInterpreter> display_;
    std::unique_ptr<Transmitter> transmitter_;
    std::unique_ptr<KeyboardSeat> ownKeyboardSeat_;
    std::unique_ptr<FieldEditor> editor_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<PrintJobs> printJobs_;
    std::unique_ptr<ReportSeat> ownReportSeat_;
    std::unique_ptr<ReportCapture> reports_;
    std::shared_ptr<RecordQueues> queues_;
    std::unique_ptr<RecordDrain> drain_;
    std::unique_ptr<RecordDispatcher> dispatcher_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<SessionTrace> trace_;
    std::unique_ptr<KeyRecorder> keyRecorder_; // the user's keys in the trace
    std::unique_ptr<TransferPanel> ownTransferPanel_;
    std::unique_ptr<ProcessStarter> ownProcesses_;
    std::unique_ptr<FileExchange> exchange_;
    std::unique_ptr<FileTransfers> transfers_;
    std::unique_ptr<ProgramUpdate> update_;
    std::unique_ptr<ReportMaker> ownReportMaker_;
    std::unique_ptr<MessagePanel> ownMessagePanel_;
    std::unique_ptr<TransferPanel> reportReception_; // pn_msg while a report file arrives
    std::unique_ptr<FormattedReport> formatted_;

    std::atomic<bool> drainEnabled_{false};
    std::atomic<bool> drainPosted_{false};
    std::atomic<bool> exchangePosted_{false};
    // Posted work holds a weak reference to this, so work left in the event queue after the
    // terminal is gone does nothing.
    std::shared_ptr<Terminal*> self_;
};

} // namespace vaz
