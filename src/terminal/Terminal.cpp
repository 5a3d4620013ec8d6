// Wiring of the core's parts, and the wake-up of the main thread when a screen record arrives.
#include "terminal/Terminal.h"

#include "fields/FieldControl.h"
#include "fields/FieldEditor.h"
#include "fields/FieldList.h"
#include "fields/Keyboard.h"
#include "fields/KeyboardSeat.h"
#include "link/Connection.h"
#include "terminal/StateParts.h"
#include "base/FrontEnd.h"
#include "station/HostResolver.h"
#include "station/InstanceLock.h"
#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "station/RootVolumeSerial.h"
#include "station/SysfsAdapterSource.h"
#include "station/TerminalIdentity.h"
#include "link/Transmitter.h"
#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/GridBuilder.h"
#include "screen/RecordDispatcher.h"
#include "services/PrintJobs.h"
#include "services/FileExchange.h"
#include "services/FileTransfers.h"
#include "services/FormattedReport.h"
#include "services/HostPath.h"
#include "services/ProcessStart.h"
#include "services/ProgramUpdate.h"
#include "services/RAWPrinting.h"
#include "services/ReportCapture.h"
#include "services/ReportSeat.h"
#include "services/TransferPanel.h"
#include "terminal/KeyRecorder.h"

namespace vaz {

Terminal::Terminal(TerminalState& state, FrontEnd& frontEnd, ConnectionView& view, TimerService& timers,
                   TerminalOptions options)
    : state_(state), frontEnd_(frontEnd), options_(std::move(options)), self_(std::make_shared<Terminal*>(this)) {
    if (!options_.adapters) {
        ownAdapters_ = std::make_unique<SysfsAdapterSource>();
        options_.adapters = ownAdapters_.get();
    }
    if (!options_.volume) {
        ownVolume_ = std::make_unique<RootVolumeSerial>();
        options_.volume = ownVolume_.get();
    }
    lock_ = std::make_unique<InstanceLock>(options_.lockDir);
    if (!options_.resolver) {
        ownResolver_ = std::make_unique<SystemHostResolver>();
        options_.resolver = ownResolver_.get();
    }
    printer_ = std::make_unique<RAWPrinting>();
    if (!options_.fieldControls) {
        ownFieldControls_ = std::make_unique<NullFieldControlFactory>();
        options_.fieldControls = ownFieldControls_.get();
    }
    fieldLayer_ = std::make_unique<FieldList>(state_.fields, state_.screen, *options_.fieldControls);
    transmitter_ = std::make_unique<Transmitter>(frontEnd_, state_.link.LinkUp, [this] { Desconecta(); });
    if (!options_.gridWindows) {
        ownGridWindows_ = std::make_unique<NullGridWindowFactory>();
        options_.gridWindows = ownGridWindows_.get();
    }
    grid_ = std::make_unique<GridBuilder>(GridParts{state_.grid, state_.screen, state_.reply, state_.link},
                                          *transmitter_, *options_.gridWindows);
    display_ = std::make_unique<DisplayInterpreter>(state_.screen, *fieldLayer_, frontEnd_, *grid_);
    if (!options_.keyboard) {
        ownKeyboardSeat_ = std::make_unique<NullKeyboardSeat>();
        options_.keyboard = ownKeyboardSeat_.get();
    }
    editor_ = std::make_unique<FieldEditor>(EditorPartsOf(state_), *fieldLayer_);
    keyboard_ = std::make_unique<Keyboard>(KeyboardPartsOf(state_), *fieldLayer_, *editor_, *transmitter_, frontEnd_, *options_.keyboard);
    fieldLayer_->SetEvents(keyboard_->Events());
    printJobs_ = std::make_unique<PrintJobs>(PrintPartsOf(state_), frontEnd_, *printer_, *transmitter_, timers,
                                             options_.timing.PrintIdle);
    queues_ = std::make_shared<RecordQueues>();
    drain_ = std::make_unique<RecordDrain>(queues_, frontEnd_);
    dispatcher_ = std::make_unique<RecordDispatcher>(
        DispatcherPartsOf(state_), frontEnd_, *display_, *fieldLayer_, *transmitter_,
        DispatcherHooks{[this] { Desconecta(); }, [this] { return TerminalId(); },
                        [this](const uint8_t* data) { printJobs_->PrintRecord(data); }});
    WireReports();
    if (!options_.transferPanel) {
        ownTransferPanel_ = std::make_unique<NullTransferPanel>();
        options_.transferPanel = ownTransferPanel_.get();
    }
    if (options_.homeDir.empty()) options_.homeDir = HomeDirectory();
    if (!options_.processes) {
        ownProcesses_ = std::make_unique<PosixProcessStarter>();
        options_.processes = ownProcesses_.get();
    }
    exchange_ = std::make_unique<FileExchange>(ExchangeLinks{*transmitter_, *drain_, *queues_,
                                                             state_.transfer.CancelRequested, state_.link.LinkUp,
                                                             [this] { WakeExchange(); }, [this] { WakeDrain(); }});
    transfers_ = std::make_unique<FileTransfers>(TransferParts{state_.link, state_.startup}, frontEnd_,
                                                 *options_.transferPanel, *transmitter_, *exchange_,
                                                 options_.homeDir);
    update_ = std::make_unique<ProgramUpdate>(
        UpdateParts{state_.link, state_.startup},
        UpdateLinks{frontEnd_, *options_.transferPanel, *transmitter_, *exchange_, *options_.processes,
                    [this] { Desconecta(); }, [this] { lock_->CloseExec(state_.identity); },
                    [&view] { view.CloseMainWindow(); }},
        options_.programFile);
    DispatcherHooks& hooks = dispatcher_->Hooks();
    hooks.Recebe_programa = [this](const uint8_t* fields) { update_->Recebe_programa(fields); };
    hooks.Cmd_RX_arquivo = [this](const uint8_t* command) { transfers_->Cmd_RX_arquivo(command); };
    hooks.Cmd_TX_arquivo = [this](const uint8_t* command) { transfers_->Cmd_TX_arquivo(command); };
    hooks.LocalCommand = [this](const uint8_t* line) { RunLocalCommand(line, *options_.processes); };
    WireFormattedReports();
    connection_ = std::make_unique<Connection>(ConnectionParts{
        state_.link, state_.startup, state_.identity, state_.reply, frontEnd_, view, timers, options_.timing,
        *options_.adapters, *options_.volume, *lock_, *options_.resolver, ConnectionHooksOf(), *transmitter_, queues_,
        [this](bool on) { EnableDrain(on); }});
    queues_->SetWakeHook([this] { WakeDrain(); });
    queues_->SetFileWakeHook([this] { WakeExchange(); });
    StartTrace();
}

// A trace that cannot be opened is reported once; the terminal works without it.
void Terminal::StartTrace() {
    if (options_.trace.path.empty()) return;
    try {
        trace_ = std::make_unique<SessionTrace>(options_.trace);
    } catch (const std::exception& e) {
        frontEnd_.ShowBox(BoxKind::Error, std::string("Rastro desligado !!!\r") + e.what());
        return;
    }
    transmitter_->SetTap(trace_.get());
    drain_->SetTap(trace_.get());
    // No field exists yet: every control gets the recording handlers.
    keyRecorder_ = std::make_unique<KeyRecorder>(*trace_, *fieldLayer_, state_.link, state_.keys);
    fieldLayer_->SetEvents(keyRecorder_->Wrap(keyboard_->Events()));
}

Terminal::~Terminal() {
    // The connection goes first: it stops the receive thread, the only other user of the queues
    // and the last sender that could reach the trace.
    connection_.reset();
    transmitter_->SetTap(nullptr);
    queues_->SetWakeHook({});
    queues_->SetFileWakeHook({});
}

// Commands 3, 4 and 5: the text report capture.
void Terminal::WireReports() {
    if (!options_.reports) {
        ownReportSeat_ = std::make_unique<NullReportSeat>();
        options_.reports = ownReportSeat_.get();
    }
    reports_ = std::make_unique<ReportCapture>(ReportCaptureParts{state_.startup, state_.link}, *options_.reports,
                                               *transmitter_);
    DispatcherHooks& hooks = dispatcher_->Hooks();
    hooks.ReportStart = [this] { reports_->ReportStart(); };
    hooks.ReportData = [this](const uint8_t* data) { reports_->ReportData(data); };
    hooks.ReportEnd = [this] { reports_->ReportEnd(); };
}

// Command 6: both files over the transfer exchange, with pn_msg in place of the transfer panel;
// the report is made once the second file is in, still inside the exchange's end, so the screen
// records that arrive meanwhile (and during a preview) wait in their queue.
void Terminal::WireFormattedReports() {
    if (!options_.reportMaker) {
        ownReportMaker_ = std::make_unique<NullReportMaker>();
        options_.reportMaker = ownReportMaker_.get();
    }
    if (!options_.messagePanel) {
        ownMessagePanel_ = std::make_unique<NullMessagePanel>();
        options_.messagePanel = ownMessagePanel_.get();
    }
    reportReception_ = std::make_unique<ReportReceptionPanel>(*options_.messagePanel);
    FormattedReport::Hooks hooks;
    hooks.receive = [this](const std::string& localPath, const std::string& hostName, long declaredSize,
                           std::function<void(bool)> done) {
        FileRequest request;
        request.hostName = hostName;
        request.localPath = localPath;
        request.declaredSize = declaredSize;
        request.panel = reportReception_.get();
        // What follows a file (the next file, the import, the printing) is reported here, while
        // the screen records are still held: the host's next screen comes after the box.
        transfers_->ReceiveFile(std::move(request), [this, done = std::move(done)](TransferEnd end) {
            RunGuarded(frontEnd_, [&] { done(end == TransferEnd::Complete || end == TransferEnd::Cancelled); });
        });
    };
    hooks.loadTemplate = [this](const std::string& path) { options_.reportMaker->LoadTemplate(path); };
    hooks.produce = [this](const ReportRequest& request) { options_.reportMaker->Produce(request); };
    formatted_ = std::make_unique<FormattedReport>(state_.reports, state_.startup.ExeDir, state_.link.PrinterName,
                                                   *options_.messagePanel, std::move(hooks));
    dispatcher_->Hooks().FormattedReport = [this](const uint8_t* options) { formatted_->Comando6(options); };
}

ConnectionHooks Terminal::ConnectionHooksOf() {
    return ConnectionHooks{
        [this] {
            state_.dispatch.RecordState = RecordStep::ScreenData;
            state_.fields.FieldCount = 0;
        },
        [this] {
            display_->LimpaTela();
            if (!trace_) return;
            // Connecting, the identification goes next and the trace notes the connection before
            // it; otherwise this is the reset after the connection ended.
            if (!state_.link.LinkUp) {
                trace_->ConnectionEnded();
                return;
            }
            const std::string_view login(state_.startup.LoginBuffer.data(), 16);
            trace_->Connected(TerminalId(), state_.startup.AutoLogin != 0 ? login : std::string_view(),
                              state_.link.TransmitKeyEsc, state_.link.TransmitKeyPlus);
        },
        [this](const std::string& name, std::optional<std::string>& refusal) {
            try {
                return printer_->OpenRAWPrinter(name);
            } catch (const ERAWPrintErrorPrinterName& e) {
                refusal = e.what();
                return false;
            }
        },
        [this] {
            printer_->CloseRAWPrinter();
            state_.print.PrintDocOpen = 0;
        },
        [this] { exchange_->ConnectionEnded(); },
    };
}

std::string Terminal::TerminalId() const {
    return SerialNum(*options_.adapters, *options_.volume, state_.link.CopyLetter);
}

void Terminal::ConexaoClick() {
    if (connection_->Connected())
        Desconecta();
    else
        Conecta();
}

bool Terminal::Conecta() { return connection_->Conecta(); }

void Terminal::Desconecta() { connection_->Desconecta(); }

void Terminal::OnTimer(TimerId id) {
    KeyRecorder::Acting acting(keyRecorder_.get());
    switch (id) {
    case TimerId::Timer_con: connection_->Timer_conTimer(); break;
    case TimerId::Timer_descon: connection_->Timer_desconTimer(); break;
    case TimerId::Timer1: printJobs_->Timer1Timer(); break;
    }
}

void Terminal::EnableDrain(bool enabled) {
    drainEnabled_ = enabled;
    // Records left from an earlier connection are handed over as soon as the drain is back on.
    if (enabled && queues_->ScreenCount() > 0) WakeDrain();
}

// Called on the receive thread for each queued screen record: one posted drain covers every
// record queued until it runs, so a burst of records costs one wake-up of the main thread.
void Terminal::WakeDrain() {
    if (drainPosted_.exchange(true)) return;
    std::weak_ptr<Terminal*> alive = self_;
    frontEnd_.PostToMain([alive] {
        auto self = alive.lock();
        if (!self) return;
        Terminal* t = *self;
        t->drainPosted_ = false;
        if (t->drainEnabled_) t->DrainRecords();
    });
}

// Called on the receive thread for each queued file record, and by the exchange itself after a
// burst: one posted turn of the exchange covers every record queued until it runs.
void Terminal::WakeExchange() {
    if (exchangePosted_.exchange(true)) return;
    std::weak_ptr<Terminal*> alive = self_;
    frontEnd_.PostToMain([alive] {
        auto self = alive.lock();
        if (!self) return;
        Terminal* t = *self;
        t->exchangePosted_ = false;
        KeyRecorder::Acting acting(t->keyRecorder_.get());
        RunGuarded(t->frontEnd_, [t] { t->exchange_->Pump(); });
    });
}

void Terminal::CancelTransfer() {
    state_.transfer.CancelRequested = true;
    KeyRecorder::Acting acting(keyRecorder_.get());
    RunGuarded(frontEnd_, [this] { exchange_->Pump(); });
}

void Terminal::DrainRecords() {
    KeyRecorder::Acting acting(keyRecorder_.get());
    drain_->Drain([this](const RecordBuffer& record, size_t) { dispatcher_->TrataRegistro(record.data()); });
}

} // namespace vaz
