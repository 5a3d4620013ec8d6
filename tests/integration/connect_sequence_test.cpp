// The connect's sequence against scripted hosts, with the core's timers fired by hand: the reset
// a closed connection leaves behind, a connect while connected, and host names looked up without
// freezing the window.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ClientFixture.h"
#include "ScriptedHost.h"
#include "link/Connection.h"
#include "link/TLeitura.h"
#include "station/HostResolver.h"
#include "station/InstanceLock.h"
#include "support/ManualTimers.h"
#include "support/RecordingConnectionView.h"
#include "support/RecordingFrontEnd.h"
#include "terminal/Terminal.h"

namespace vaz::test {
namespace {

using namespace std::chrono_literals;
using host::ScriptedHost;

const std::string kAlreadyRunning = "Programa já ativo\rSomente uma cópia será executada!";

// A front end whose event processing a test can watch: each call runs `onEvents` first.
class WatchedFrontEnd : public RecordingFrontEnd {
public:
    void ProcessEvents() override {
        ++eventRounds;
        if (onEvents) onEvents();
        RecordingFrontEnd::ProcessEvents();
    }
    std::function<void()> onEvents;
    int eventRounds = 0;
};

// Lookups that end only when the test says so; every name it was asked for is kept.
class ScriptedResolver : public HostResolver {
public:
    std::shared_ptr<HostLookup> Start(const std::string& name) override {
        names.push_back(name);
        lookups.push_back(std::make_shared<HostLookup>());
        return lookups.back();
    }
    std::vector<std::string> names;
    std::vector<std::shared_ptr<HostLookup>> lookups;
};

uint32_t Loopback() {
    return htonl(INADDR_LOOPBACK);
}

// The core without a window: its own profile, identity and lock directory; timers that only the
// test fires; posted work run when the test (or the connect's own wait) processes events.
class CoreClient {
public:
    CoreClient(const std::string& lockDir, HostResolver* resolver = nullptr) {
        EXPECT_TRUE(dir_.isValid());
        state_->startup.ExeDir = dir_.path().toStdString() + "/";
        TerminalOptions options;
        options.lockDir = lockDir;
        options.adapters = &adapters_;
        options.volume = &volume_;
        options.resolver = resolver;
        core = std::make_unique<Terminal>(*state_, frontEnd, view, timers, options);
    }
    // The core goes first: its receive thread reads the state until the core's end joins it.
    ~CoreClient() {
        core->Desconecta();
        core.reset();
    }

    // The profile the next connect reads.
    void Profile(const std::string& host, uint16_t port) {
        std::ofstream(dir_.path().toStdString() + "/vazavovu.ini")
            << "[Parametros]\r\nHost=" << host << "\r\nPorta=" << port << "\r\nTeclaEsc=1\r\nCopia=1\r\n";
    }
    // Runs posted work until pred holds; false if it does not within five seconds.
    bool WaitFor(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frontEnd.RunPosted();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool Up() const { return state_->link.LinkUp; }
    bool HasBox(const std::string& text) const {
        for (const auto& b : frontEnd.boxes)
            if (b.text == text) return true;
        return false;
    }
    TerminalState& State() { return *state_; }

    WatchedFrontEnd frontEnd;
    RecordingConnectionView view;
    ManualTimers timers;
    std::unique_ptr<Terminal> core;

private:
    QTemporaryDir dir_;
    OneAdapter adapters_;
    NoVolume volume_;
    std::unique_ptr<TerminalState> state_ = std::make_unique<TerminalState>();
};

class ConnectSequenceTest : public ::testing::Test {
protected:
    std::string LockDir() { return locks_.path().toStdString(); }
    // Whether another copy with letter 1 would be refused now.
    bool LockHeld() {
        InstanceLock other(LockDir());
        IdentityState id;
        const bool held = other.Executando(id, InstanceLockName("1"));
        other.CloseExec(id);
        return held;
    }
    // Connected and identified to host, the host then closed the connection and the receive
    // thread has seen it; its notification has been handled when `handled`.
    void ConnectThenHostCloses(CoreClient& client, ScriptedHost& host, bool handled) {
        client.Profile("127.0.0.1", host.Port());
        ASSERT_TRUE(client.core->Conecta());
        ASSERT_TRUE(host.NextClientFrame(5s));
        host.CloseClient();
        const TLeitura* reader = client.core->Link().Reader();
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(reader->WaitFinished(5s));
        if (handled) {
            client.frontEnd.RunPosted();
            ASSERT_TRUE(client.timers.Running(TimerId::Timer_descon));
        }
    }

    QTemporaryDir locks_;
};

// The host closes the connection and the user connects again before the reset: the reset runs
// first, so its late tick (or the notification still on its way) cannot undo the new connection.
TEST_F(ConnectSequenceTest, AResetLeftByTheHostDoesNotUndoTheNextConnection) {
    for (const bool handled : {true, false}) {
        SCOPED_TRACE(handled ? "notification handled, reset waiting" : "notification still on its way");
        CoreClient client(LockDir());
        ScriptedHost first;
        ScriptedHost second;
        ConnectThenHostCloses(client, first, handled);

        client.Profile("127.0.0.1", second.Port());
        ASSERT_TRUE(client.core->Conecta());
        ASSERT_TRUE(second.NextClientFrame(5s));
        const auto& writes = client.frontEnd.panelWrites;
        const bool resetRan = std::find(writes.begin(), writes.end(),
                                        std::pair{StatusPanel::Numbers, std::string("Term:     Imp: ")}) != writes.end();
        EXPECT_TRUE(resetRan) << "the reset did not run before the new connection";
        client.core->OnTimer(TimerId::Timer_descon); // the tick that was due
        client.frontEnd.RunPosted();

        EXPECT_TRUE(client.Up());
        EXPECT_EQ(client.view.conexaoCaption, "Desconecta");
        EXPECT_TRUE(client.view.menus[MenuItem::Conexao]);
        EXPECT_FALSE(client.view.menus[MenuItem::Parametros]);
        EXPECT_FALSE(client.view.menus[MenuItem::Sair]);
        EXPECT_FALSE(client.view.logoVisible);
        EXPECT_TRUE(LockHeld());
        EXPECT_FALSE(client.view.closed);
        EXPECT_TRUE(client.frontEnd.boxes.empty());

        // The new connection still ends as usual, and its own reset releases the lock.
        client.core->Desconecta();
        client.core->OnTimer(TimerId::Timer_descon);
        EXPECT_TRUE(client.view.menus[MenuItem::Sair]);
        EXPECT_FALSE(LockHeld());
    }
}

// With a login from the command line the reset ends the program; run by the connect, it does so
// before any new connection is made.
TEST_F(ConnectSequenceTest, InAutoLoginModeThePendingResetEndsTheProgramInstead) {
    CoreClient client(LockDir());
    ScriptedHost first;
    ScriptedHost second;
    client.State().startup.AutoLogin = 1;
    ConnectThenHostCloses(client, first, true);

    client.Profile("127.0.0.1", second.Port());
    EXPECT_FALSE(client.core->Conecta());
    EXPECT_TRUE(client.view.closed);
    EXPECT_FALSE(client.Up());
    EXPECT_FALSE(second.WaitForClient(100ms));
    EXPECT_FALSE(LockHeld());
}

// "ATUALIZA" and a login on the command line connect twice: the second connect is refused as the
// guard refuses another copy, and the first connection goes on untouched with its lock.
TEST_F(ConnectSequenceTest, AConnectWhileConnectedIsRefusedAndTheConnectionGoesOn) {
    CoreClient client(LockDir());
    ScriptedHost host;
    client.Profile("127.0.0.1", host.Port());
    ASSERT_TRUE(client.core->Conecta());
    ASSERT_TRUE(host.NextClientFrame(5s));
    host.SendRecord(1, "***001501");
    host.SendRecord(1, "001\x1b=  HELLO");
    ASSERT_TRUE(client.WaitFor([&] { return client.State().screen.TextPlane[0] == 'H'; }));

    EXPECT_FALSE(client.core->Conecta());
    ASSERT_EQ(client.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(client.frontEnd.boxes[0].kind, BoxKind::Information);
    EXPECT_EQ(client.frontEnd.boxes[0].text, kAlreadyRunning);
    EXPECT_TRUE(client.Up());
    EXPECT_TRUE(LockHeld());
    EXPECT_EQ(client.State().screen.TextPlane[0], 'H');
    EXPECT_FALSE(host.NextClientFrame(100ms)) << "a second identification was sent";

    // Still the same connection: the host's records arrive, the client's replies go out.
    host.SendKeepAlive(0, 0, 1);
    const auto answer = host.NextClientFrame(5s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->wire, (std::vector<uint8_t>{0x01, 0x00, 0x03, '5', '0', '1'}));

    client.core->Desconecta();
    client.core->OnTimer(TimerId::Timer_descon);
    EXPECT_FALSE(LockHeld()) << "the refused connect left the lock behind";
}

// A host name is looked up while the window's events go on; meanwhile the three menu items a
// connect disables are disabled, and the connect uses the address found.
TEST_F(ConnectSequenceTest, AHostNameIsLookedUpWithoutFreezingTheWindow) {
    ScriptedResolver resolver;
    CoreClient client(LockDir(), &resolver);
    ScriptedHost host;
    client.Profile("  krnhost.test ", host.Port());
    std::vector<std::map<MenuItem, bool>> menusSeen;
    bool waitBounded = false;
    client.frontEnd.onEvents = [&] {
        menusSeen.push_back(client.view.menus);
        waitBounded = waitBounded || client.timers.Running(TimerId::Timer_con);
        if (menusSeen.size() == 3) resolver.lookups.at(0)->Finish(Loopback());
    };

    ASSERT_TRUE(client.core->Conecta());
    EXPECT_EQ(resolver.names, std::vector<std::string>{"krnhost.test"});
    ASSERT_GE(menusSeen.size(), 3u);
    for (const auto& menus : menusSeen) {
        EXPECT_FALSE(menus.at(MenuItem::Conexao));
        EXPECT_FALSE(menus.at(MenuItem::Parametros));
        EXPECT_FALSE(menus.at(MenuItem::Sair));
    }
    EXPECT_TRUE(waitBounded);
    EXPECT_TRUE(host.NextClientFrame(5s)) << "no identification at the address found";
    EXPECT_TRUE(client.Up());
    EXPECT_TRUE(client.frontEnd.boxes.empty());
}

// A name that is not found, or a lookup that outlasts the connect's wait, is an unknown host;
// the menus are back and the later checks (the port, the guard) are not reached. A lookup still
// running afterwards finishes into its own result, whatever has gone since.
TEST_F(ConnectSequenceTest, AHostThatIsNotFoundInTimeIsUnknown) {
    for (const bool timesOut : {false, true}) {
        SCOPED_TRACE(timesOut ? "the wait ends first" : "not found");
        ScriptedResolver resolver;
        auto client = std::make_unique<CoreClient>(LockDir(), &resolver);
        client->Profile("krnhost.test", 0); // port 0 would fail the next check
        client->frontEnd.onEvents = [&] {
            if (client->frontEnd.eventRounds < 2) return;
            if (timesOut)
                client->core->OnTimer(TimerId::Timer_con);
            else
                resolver.lookups.at(0)->Finish(std::nullopt);
        };

        EXPECT_FALSE(client->core->Conecta());
        ASSERT_EQ(client->frontEnd.boxes.size(), 1u);
        EXPECT_EQ(client->frontEnd.boxes[0].text, "Host desconhecido !!!");
        EXPECT_TRUE(client->view.menus[MenuItem::Conexao]);
        EXPECT_TRUE(client->view.menus[MenuItem::Parametros]);
        EXPECT_TRUE(client->view.menus[MenuItem::Sair]);
        EXPECT_FALSE(client->timers.Running(TimerId::Timer_con));
        EXPECT_FALSE(LockHeld());

        std::shared_ptr<HostLookup> late = resolver.lookups.at(0);
        client.reset();
        late->Finish(Loopback());
        EXPECT_TRUE(late->Done());
    }
}

// The system's resolver answers on a thread of its own; a lookup nobody waits for any more
// finishes into its own result.
TEST(SystemHostResolver, LooksUpOnAThreadOfItsOwn) {
    SystemHostResolver resolver;
    std::shared_ptr<HostLookup> lookup = resolver.Start("localhost");
    ASSERT_TRUE(lookup->WaitFor(5s));
    EXPECT_EQ(lookup->Address(), Loopback());

    std::weak_ptr<HostLookup> abandoned;
    {
        SystemHostResolver shortLived;
        abandoned = shortLived.Start("localhost");
    }
    for (int i = 0; i < 5000 && !abandoned.expired(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(abandoned.expired()) << "the lookup's thread never let its result go";
}

} // namespace
} // namespace vaz::test
