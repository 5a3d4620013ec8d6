// Conecta, SockConnect, Desconecta, the notifications and the disconnect reset.
#include "link/Connection.h"

#include <chrono>

#include "base/Cp1252.h"
#include "base/FrontEnd.h"
#include "station/HostCheck.h"
#include "station/HostResolver.h"
#include "station/InstanceLock.h"
#include "link/RecordQueues.h"
#include "station/Settings.h"
#include "link/TLeitura.h"
#include "link/TcpSocket.h"
#include "station/TerminalIdentity.h"
#include "link/Transmitter.h"

namespace vaz {
namespace {

constexpr uint32_t kBlack = 0x000000;
// How long one wait for the connect lasts before the window's events are processed again.
constexpr std::chrono::milliseconds kConnectSlice{10};

std::string FirstChars(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

const char* const kAlreadyRunning = "Programa já ativo\rSomente uma cópia será executada!";

} // namespace

Connection::Connection(ConnectionParts parts) : p_(std::move(parts)), generation_(std::make_shared<int>(0)) {}

Connection::~Connection() {
    StopReceiving();
    if (socket_) socket_->Close();
}

bool Connection::Connected() const { return socket_ && socket_->IsOpen(); }

bool Connection::Fail(const std::string& message) {
    p_.frontEnd.ShowBox(BoxKind::Error, message);
    return false;
}

void Connection::ReadSettings() {
    LinkState& link = p_.link;
    ProfileFile ini(p_.startup.ExeDir + kProfileName);
    ConnectionSettings s = ReadConnectionSettings(ini);
    link.PortNumber = s.Porta;
    link.HostName = s.Host;
    link.IdentText = FirstChars(s.Identificacao, 40);
    if (TrimBlanks(link.IdentText).empty()) link.IdentText = FirstChars(link.HostName, 40);
    link.PrinterName = s.Impressora;
    link.CopyLetter = FirstChars(s.Copia, 1);
    if (s.TeclaEsc) link.TransmitKeyEsc = 27;
    if (s.TeclaMais) link.TransmitKeyPlus = 43;
    link.UseTls = s.TLS;
    link.TlsCaFile.clear();
    if (!s.TLSArquivoCA.empty()) {
        // A relative name is taken beside the program, where the profile itself is.
        const std::string file = Cp1252ToUtf8(s.TLSArquivoCA);
        link.TlsCaFile = file.front() == '/' ? file : p_.startup.ExeDir + file;
    }
}

bool Connection::RunChecks(std::string& terminalId) {
    LinkState& link = p_.link;
    if (link.TransmitKeyEsc == 0 && link.TransmitKeyPlus == 0) return Fail("Falta tecla de Tx. !!!");
    if (link.HostName.empty()) return Fail("Host inválido !!!");
    if (!CheckAddr(link.HostName) && !HostKnown(link.HostName)) return Fail("Host desconhecido !!!");
    if (link.PortNumber == 0) return Fail("Porta inválida !!!");
    terminalId = SerialNum(p_.adapters, p_.volume, link.CopyLetter);
    if (TrimBlanks(terminalId).empty()) return Fail("Não foi possível determinar o ID !!!");
    if (p_.lock.Executando(p_.identity, InstanceLockName(link.CopyLetter))) {
        p_.frontEnd.ShowBox(BoxKind::Information, kAlreadyRunning);
        return false;
    }
    return true;
}

// CheckHost without freezing the window: the name is looked up on the resolver's thread while
// the window's events are processed, with the menu items that a connect disables disabled (no
// second Conecta, no "Sair" in the middle), and for no longer than the connect's own wait. A
// lookup still running when the wait ends is left to finish into its own HostLookup.
bool Connection::HostKnown(const std::string& host) {
    LinkState& link = p_.link;
    const std::string name = TrimBlanks(host);
    if (name.empty()) return false;
    std::shared_ptr<HostLookup> lookup = p_.resolver.Start(name);
    if (!lookup->WaitFor(kConnectSlice)) {
        SetConnectMenus(false);
        link.ConnectTimedOut = false;
        p_.timers.StartTimer(TimerId::Timer_con, p_.timing.ConnectWait);
        while (!lookup->Done() && !link.ConnectTimedOut) {
            p_.frontEnd.ProcessEvents();
            lookup->WaitFor(kConnectSlice);
        }
        p_.timers.StopTimer(TimerId::Timer_con);
        link.ConnectTimedOut = false;
        SetConnectMenus(true);
    }
    hostAddress_ = lookup->Address();
    return hostAddress_.has_value();
}

bool Connection::OpenPrinter() {
    LinkState& link = p_.link;
    link.PrinterOpen = false;
    if (TrimBlanks(link.PrinterName).empty()) return true;
    std::optional<std::string> refusal;
    link.PrinterOpen = p_.hooks.openPrinter(Cp1252ToUtf8(link.PrinterName), refusal);
    if (refusal) {
        link.PrinterOpen = false;
        p_.frontEnd.ShowBox(BoxKind::Plain, *refusal);
        p_.lock.CloseExec(p_.identity);
        return false;
    }
    return true;
}

void Connection::SetConnectMenus(bool enabled) {
    p_.view.SetMenuEnabled(MenuItem::Conexao, enabled);
    p_.view.SetMenuEnabled(MenuItem::Parametros, enabled);
    p_.view.SetMenuEnabled(MenuItem::Sair, enabled);
}

bool Connection::Conecta() {
    LinkState& link = p_.link;

    // This copy is connected and holds its guard: a second connect (the command line can ask
    // for one) is refused as the guard refuses another copy, before anything of the live
    // session is reset.
    if (Connected()) {
        p_.frontEnd.ShowBox(BoxKind::Information, kAlreadyRunning);
        return false;
    }
    // The last connection may have been closed by the host so recently that its end has not
    // been handled yet, or its reset is still waiting for its tick. Both run now: left for later
    // they would come in the middle of this connect, enable "Sair" and "Parâmetros" again,
    // close the printer it opens and release the lock it takes.
    EndClosedConnection();
    if (resetPending_) {
        Timer_desconTimer();
        if (p_.startup.AutoLogin == 1) return false; // the reset has ended the program
    }

    p_.hooks.resetSession();
    p_.view.SetBackground(p_.startup.ScreenColour);
    link.TransmitKeyEsc = 0;
    link.TransmitKeyPlus = 0;
    ReadSettings();
    p_.view.HideMessagePanel();

    std::string terminalId;
    hostAddress_.reset();
    if (!RunChecks(terminalId)) return false;
    if (!OpenPrinter()) return false;

    p_.frontEnd.SetStatusPanel(StatusPanel::Numbers, NumbersPanelText(link.TerminalNumber(), link.PrinterNumber()));
    SetConnectMenus(false);
    link.DisconnectExpected = true;

    // The port is a 16-bit number on the wire, as it always was.
    const ConnectOutcome r = SockConnect(static_cast<uint16_t>(link.PortNumber), link.HostName);
    if (r != ConnectOutcome::Connected) {
        std::string message =
            r == ConnectOutcome::Failed ? "Não foi possível conectar !!!" : "Não foi possível conectar - TIME-OUT !!!";
        if (!connectFailure_.empty()) message += "\r" + connectFailure_;
        Fail(message);
        SetConnectMenus(true);
        p_.lock.CloseExec(p_.identity);
        return false;
    }

    p_.view.SetCaption(Cp1252ToUtf8(link.IdentText));
    // The queues' lock is an ordinary mutex that always exists, so there is no failure to report
    // here; it is never replaced, because records may outlive a connection.
    StartReceiving();
    p_.view.SetConexaoCaption("Desconecta");
    p_.view.SetMenuEnabled(MenuItem::Conexao, true);
    p_.startup.ScreenColour = p_.view.Background();
    p_.view.SetBackground(kBlack);
    p_.view.SetLogoVisible(false);
    p_.view.ClearHelp();
    if (link.PrinterOpen) p_.view.SetMenuEnabled(MenuItem::Printscreen, true);
    p_.hooks.clearScreen();

    std::string data = IdentificationData(p_.reply, terminalId);
    p_.transmitter.Transmite(1, "   ", reinterpret_cast<const uint8_t*>(data.data()), data.size());
    link.DisconnectExpected = false;
    return true;
}

std::string Connection::IdentificationData(ReplyBuffer& reply, const std::string& terminalId) {
    reply.Clear();
    reply.Concatena(kVersion, 3, 'A');
    reply.Concatena(terminalId, 15, 'A');
    return std::string(reply.Reply());
}

ConnectOutcome Connection::SockConnect(uint16_t port, const std::string& host) {
    LinkState& link = p_.link;
    if (socket_) socket_->Close();
    socket_ = std::make_shared<TcpSocket>();
    link.LinkUp = false;
    link.ConnectTimedOut = false;
    connectFailure_.clear();
    p_.timers.StartTimer(TimerId::Timer_con, p_.timing.ConnectWait);

    // With TLS the handshake is part of the connect: the same wait bounds both.
    ConnectResult r =
        socket_->StartConnect(TrimBlanks(host), port, TlsSettings{link.UseTls, link.TlsCaFile}, hostAddress_);
    for (;;) {
        if (r == ConnectResult::Failed) {
            p_.timers.StopTimer(TimerId::Timer_con);
            // A refused certificate or a host without TLS is worth naming; a refused TCP
            // connect keeps its plain message.
            if (socket_->LastTlsFailure() != TlsFailure::None) connectFailure_ = socket_->LastError();
            socket_.reset();
            return ConnectOutcome::Failed;
        }
        if (r == ConnectResult::Connected && !link.LinkUp) TcpSockConnected();
        if (link.LinkUp) {
            p_.timers.StopTimer(TimerId::Timer_con);
            return ConnectOutcome::Connected;
        }
        p_.frontEnd.ProcessEvents();
        if (link.ConnectTimedOut) {
            p_.timers.StopTimer(TimerId::Timer_con);
            if (socket_->Handshaking()) connectFailure_ = "O host não respondeu à negociação TLS.";
            socket_->Close();
            socket_.reset();
            return ConnectOutcome::TimedOut;
        }
        r = socket_->PollConnect(kConnectSlice);
    }
}

void Connection::TcpSockConnected() { p_.link.LinkUp = true; }

void Connection::Timer_conTimer() { p_.link.ConnectTimedOut = true; }

void Connection::StartReceiving() {
    LinkState& link = p_.link;
    p_.transmitter.SetStream(socket_.get());
    std::weak_ptr<int> alive = generation_;
    const int generation = ++*generation_;
    closedWhileUp_ = false;
    TLeitura::Links links{
        socket_,
        p_.queues,
        p_.transmitter,
        link.LinkUp,
        p_.frontEnd,
        [&link] { return link.PrinterNumber(); },
        // Receive thread: LinkUp drops at once so that nothing else uses the connection, and the
        // rest of the notification runs on the main thread, unless a newer connection came since.
        [this, &link, alive, generation] {
            bool wasUp = link.LinkUp.exchange(false);
            if (wasUp) closedWhileUp_ = true;
            p_.frontEnd.PostToMain([this, alive, generation, wasUp] {
                auto token = alive.lock();
                if (token && *token == generation) TcpSockDisconnected(wasUp);
            });
        },
    };
    reader_ = std::make_unique<TLeitura>(std::move(links));
    reader_->Start();
    p_.enableDrain(true);
}

// The socket is no longer open but the receive thread is still there: the host closed the
// connection and the notification is on its way to the main thread (or the reader has not
// even seen the end yet). It is handled here instead; the posted one finds itself stale.
void Connection::EndClosedConnection() {
    if (!reader_ || Connected()) return;
    StopReceiving();
    const bool wasUp = p_.link.LinkUp.exchange(false) || closedWhileUp_.exchange(false);
    TcpSockDisconnected(wasUp);
}

void Connection::StopReceiving() {
    if (!reader_) return;
    // The reader never waits for the main thread once asked to stop, so joining here is safe.
    reader_->RequestStop();
    reader_.reset();
}

void Connection::Desconecta() {
    if (!Connected()) return;
    try {
        StopReceiving();
        p_.transmitter.SetStream(nullptr);
        socket_->Close();
        bool wasUp = p_.link.LinkUp.exchange(false);
        TcpSockDisconnected(wasUp);
        p_.enableDrain(false);
    } catch (const std::exception& e) {
        p_.frontEnd.ShowBox(BoxKind::Error, std::string("Desconexão !!!\r") + e.what());
    }
}

void Connection::TcpSockDisconnected(bool wasUp) {
    LinkState& link = p_.link;
    ++*generation_; // work the old reader posted no longer applies
    StopReceiving();
    p_.transmitter.SetStream(nullptr);
    p_.view.SetCaption(kMainCaption);
    p_.view.HideMessagePanel();
    p_.timers.StopTimer(TimerId::Timer1);
    if (!TrimBlanks(link.PrinterNumber()).empty()) {
        p_.hooks.closePrinter();
    }
    if (wasUp) {
        resetPending_ = true;
        p_.timers.StartTimer(TimerId::Timer_descon, p_.timing.DisconnectReset);
        link.DisconnectExpected = true;
    }
    if (p_.hooks.connectionEnded) p_.hooks.connectionEnded();
}

void Connection::Timer_desconTimer() {
    StartupState& startup = p_.startup;
    p_.timers.StopTimer(TimerId::Timer_descon);
    // A tick with no reset waiting (one Conecta has already run) must not touch the connection
    // that came since.
    if (!resetPending_) return;
    resetPending_ = false;
    p_.frontEnd.SetStatusPanel(StatusPanel::Numbers, "Term:     Imp: ");
    p_.view.SetMenuEnabled(MenuItem::Parametros, true);
    p_.view.SetMenuEnabled(MenuItem::Sair, true);
    p_.view.SetConexaoCaption("Conecta");
    p_.view.SetMenuEnabled(MenuItem::Conexao, true);
    p_.hooks.clearScreen();
    p_.view.SetBackground(startup.ScreenColour);
    p_.view.SetLogoVisible(true);
    p_.view.SetMenuEnabled(MenuItem::Printscreen, false);
    p_.frontEnd.SetStatusPanel(StatusPanel::Activity, "");
    if (startup.AutoLogin == 1) {
        startup.CloseAllowed = 1;
        p_.view.CloseMainWindow();
    }
    p_.lock.CloseExec(p_.identity);
}

} // namespace vaz
