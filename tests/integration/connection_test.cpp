// The client against a scripted host and the demo host over loopback: connect, identify, keep-alives,
// refusal, the host going away, time-outs, the instance guard and the record queues under load.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>

#include "ClientFixture.h"
#include "HostServer.h"
#include "ScriptedHost.h"
#include "link/Connection.h"
#include "link/RecordQueues.h"
#include "link/TLeitura.h"

namespace vaz::test {
namespace {

using namespace std::chrono_literals;
using host::ScriptedHost;

const std::string kTerminalId = "001A2B3C4D5E1";

class ConnectionTest : public ::testing::Test {
protected:
    std::string LockDir() { return locks_.path().toStdString(); }

    // Connects a client to the scripted host and takes its identification frame.
    std::unique_ptr<Client> Connect(ScriptedHost& host, const std::string& letter = "1") {
        auto client = std::make_unique<Client>(host.Port(), LockDir(), letter);
        EXPECT_TRUE(client->window->Conecta());
        EXPECT_TRUE(host.WaitForClient(5s));
        auto ident = host.NextClientFrame(5s);
        EXPECT_TRUE(ident.has_value());
        return client;
    }

    QTemporaryDir locks_;
};

TEST_F(ConnectionTest, IdentificationIsTheExactFrame) {
    ScriptedHost host;
    Client client(host.Port(), LockDir());
    ASSERT_TRUE(client.window->Conecta());
    ASSERT_TRUE(host.WaitForClient(5s));
    auto frame = host.NextClientFrame(5s);
    ASSERT_TRUE(frame);
    const std::string payload = "   9.0" + kTerminalId + "  ";
    std::vector<uint8_t> wire = {0x01, 0x00, 0x15};
    wire.insert(wire.end(), payload.begin(), payload.end());
    EXPECT_EQ(frame->wire, wire);

    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.window->windowTitle().toStdString(), "127.0.0.1"); // blank Identificacao: the host
    EXPECT_EQ(client.window->findChild<QAction*>("Conexao")->text().toStdString(), "Desconecta");
    EXPECT_FALSE(client.window->findChild<QAction*>("Sair")->isEnabled());
    EXPECT_TRUE(client.boxes.boxes.empty());
}

TEST_F(ConnectionTest, KeepAlivesAreAnsweredWithTheRightTag) {
    ScriptedHost host;
    auto client = Connect(host);

    // Before the numbers: "***". A B2 other than 1 gets no answer, so the next frame the host
    // sees answers the keep-alive after it.
    host.SendKeepAlive(0x12, 0x34, 0x00);
    host.SendKeepAlive(0x00, 0x01, 0x01);
    auto answer = host.NextClientFrame(5s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->wire, (std::vector<uint8_t>{0x01, 0x00, 0x03, '*', '*', '*'}));

    // After the numbers, the printer number, once the record has been handled on the main thread.
    host.SendRecord(1, "***001501");
    ASSERT_TRUE(WaitFor([&] { return client->Panel(3) == "Term: 001   Imp: 501"; }));
    host.SendKeepAlive(0x00, 0x02, 0x07);
    host.SendKeepAlive(0x00, 0x03, 0x01);
    answer = host.NextClientFrame(5s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->wire, (std::vector<uint8_t>{0x01, 0x00, 0x03, '5', '0', '1'}));
    EXPECT_FALSE(host.NextClientFrame(50ms)); // and nothing for the B2 = 7 frame
}

TEST_F(ConnectionTest, RefusalDisconnectsFirstThenShowsTheCode) {
    ScriptedHost host;
    auto client = Connect(host);
    bool linkUpWhenBoxShown = true;
    // The box comes through the recorder; look at the link at that very moment.
    struct Spy : RecordingFrontEnd {
        Client* c = nullptr;
        bool* up = nullptr;
        void ShowBox(BoxKind kind, const std::string& text) override {
            *up = c->Connected();
            RecordingFrontEnd::ShowBox(kind, text);
        }
    } spy;
    spy.c = client.get();
    spy.up = &linkUpWhenBoxShown;
    client->window->Front().SetBoxSink(&spy);

    host.SendRecord(1, "###");
    ASSERT_TRUE(WaitFor([&] { return !spy.boxes.empty(); }));
    EXPECT_EQ(spy.boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(spy.boxes[0].text, "ATENÇÃO - Terminal não autorizado !!!\rSolicite autorização ao administrador\r"
                                 "informando este código: " +
                                     kTerminalId);
    EXPECT_FALSE(linkUpWhenBoxShown);
    EXPECT_TRUE(host.WaitForClientClose(5s));
    client->window->Front().SetBoxSink(&client->boxes);
}

TEST_F(ConnectionTest, HostClosingBringsTheIdleWindowBackWithoutABox) {
    ScriptedHost host;
    auto client = Connect(host);
    host.SendRecord(1, "***001501");
    host.SendRecord(1, "001\x1b=  HELLO");
    ASSERT_TRUE(WaitFor([&] { return client->Row(0).starts_with("HELLO"); }));

    host.CloseClient();
    ASSERT_TRUE(WaitFor([&] { return client->Panel(3) == "Term:     Imp: "; }));
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(client->window->windowTitle().toStdString(), kMainCaption);
    EXPECT_EQ(client->window->findChild<QAction*>("Conexao")->text().toStdString(), "Conecta");
    EXPECT_TRUE(client->window->findChild<QAction*>("Sair")->isEnabled());
    EXPECT_EQ(client->Row(0), std::string(80, ' ')); // the screen was cleared
    EXPECT_TRUE(client->boxes.boxes.empty());
    // The numbers outlive the connection.
    EXPECT_EQ(client->State().link.TerminalNumber(), "001");
}

TEST_F(ConnectionTest, NothingListeningFailsAtOnceAndCanBeRetried) {
    uint16_t port;
    {
        ScriptedHost gone; // take a free port, then let it go
        port = gone.Port();
    }
    Client client(port, LockDir());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(client.window->Conecta());
        ASSERT_EQ(client.boxes.boxes.size(), size_t(attempt + 1));
        EXPECT_EQ(client.boxes.boxes.back().text, "Não foi possível conectar !!!");
        EXPECT_TRUE(client.window->findChild<QAction*>("Conexao")->isEnabled());
        EXPECT_TRUE(client.window->findChild<QAction*>("Parametros")->isEnabled());
        EXPECT_TRUE(client.window->findChild<QAction*>("Sair")->isEnabled());
    }
}

// A listener whose accept queue is full: further connects stay pending, like a silent host.
class FullListener {
public:
    FullListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 0);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        for (int i = 0; i < 4; ++i) {
            int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fillers_.push_back(c);
        }
    }
    ~FullListener() {
        for (int c : fillers_) close(c);
        close(fd_);
    }
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST_F(ConnectionTest, SilentHostTimesOutAfterTheConnectWait) {
    FullListener listener;
    Client client(listener.Port(), LockDir(), "1", 200ms);
    EXPECT_FALSE(client.window->Conecta());
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    if (client.boxes.boxes[0].text == "Não foi possível conectar !!!")
        GTEST_SKIP() << "this kernel refused the pending connect instead of leaving it waiting";
    EXPECT_EQ(client.boxes.boxes[0].text, "Não foi possível conectar - TIME-OUT !!!");
    EXPECT_TRUE(client.window->findChild<QAction*>("Conexao")->isEnabled());
}

TEST_F(ConnectionTest, SecondCopyWithTheSameLetterWaitsForTheFirst) {
    ScriptedHost host;
    auto first = Connect(host, "1");

    Client second(host.Port(), LockDir(), "1");
    EXPECT_FALSE(second.window->Conecta());
    ASSERT_EQ(second.boxes.boxes.size(), 1u);
    EXPECT_EQ(second.boxes.boxes[0].kind, BoxKind::Information);
    EXPECT_EQ(second.boxes.boxes[0].text, "Programa já ativo\rSomente uma cópia será executada!");

    // Another letter is another terminal.
    ScriptedHost otherHost;
    Client other(otherHost.Port(), LockDir(), "2");
    EXPECT_TRUE(other.window->Conecta());

    first->window->Desconecta();
    ASSERT_TRUE(WaitFor([&] { return first->Panel(3) == "Term:     Imp: "; })); // the reset released it
    ScriptedHost secondHost;
    Client again(secondHost.Port(), LockDir(), "1");
    EXPECT_TRUE(again.window->Conecta());
}

TEST_F(ConnectionTest, ThousandRecordsArriveInOrder) {
    ScriptedHost host;
    auto client = Connect(host);
    // Each record writes one character; the screen then spells them out in arrival order. They go
    // in bursts of 250, each drained before the next, so the queue's indexes wrap without overflow.
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char c = static_cast<char>('A' + i % 26);
        expected += c;
        host.SendRecord(1, std::string("001") + c);
        if (i % 250 == 249) {
            ASSERT_TRUE(WaitFor([&] { return client->State().screen.TextPlane[i] != 0; })) << i;
        }
    }
    EXPECT_TRUE(client->boxes.boxes.empty());
    std::string got(client->State().screen.TextPlane.begin(), client->State().screen.TextPlane.begin() + 1000);
    EXPECT_EQ(got, expected);
}

TEST_F(ConnectionTest, OverflowDropsTheRecordAndReceivingGoesOn) {
    ScriptedHost host;
    auto client = Connect(host);
    // No event is processed meanwhile, so nothing drains: 500 records fill the queue and the
    // 501st is dropped while the reader waits for the box to be acknowledged.
    for (int i = 0; i < 501; ++i) host.SendRecord(1, "001x");
    host.SendKeepAlive(0, 0, 1);
    const TLeitura* reader = client->Core().Link().Reader();
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->WaitAwaitingAcknowledgement(5s));
    EXPECT_EQ(client->Core().Queues().ScreenCount(), 500);
    EXPECT_FALSE(host.NextClientFrame(20ms)); // the reader is held: the keep-alive is not answered yet

    ASSERT_TRUE(WaitFor([&] { return client->HasBox("Estouro do BUFFER !!!"); }));
    EXPECT_TRUE(host.NextClientFrame(5s)); // acknowledged: the reader went on to the keep-alive
    host.SendRecord(1, "001\x1b=  AFTER");
    ASSERT_TRUE(WaitFor([&] { return client->Row(0).starts_with("AFTER"); }));
    size_t overflowBoxes = 0;
    for (const auto& b : client->boxes.boxes) overflowBoxes += b.text == "Estouro do BUFFER !!!";
    EXPECT_EQ(overflowBoxes, 1u);
}

TEST_F(ConnectionTest, FramesCutIntoSingleBytesStillArrive) {
    ScriptedHost host;
    auto client = Connect(host);
    host.SetByteAtATime(true);
    host.SendRecord(1, "***002502");
    host.SendRecord(1, "002\x1b=  " + std::string(300, 'Z')); // long enough to go compressed
    ASSERT_TRUE(WaitFor([&] { return client->Row(3).starts_with(std::string(60, 'Z')); }));
    EXPECT_EQ(client->Panel(3), "Term: 002   Imp: 502");
    host.SendKeepAlive(0, 0, 1);
    auto answer = host.NextClientFrame(5s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->PayloadText(), "502");
}

TEST_F(ConnectionTest, HostClosingWhileTheClientWritesIsHandled) {
    ScriptedHost host;
    auto client = Connect(host);
    host.CloseClient();
    // Keep sending until the failure is seen: the frame is lost and the client resets, no crash.
    std::string data(20000, 'k');
    for (int i = 0; i < 200 && client->Connected(); ++i) {
        client->Core().Sender().Transmite(1, "001", reinterpret_cast<const uint8_t*>(data.data()), data.size());
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([&] { return client->Panel(3) == "Term:     Imp: "; }));
    EXPECT_FALSE(client->Connected());
    for (const auto& b : client->boxes.boxes) EXPECT_TRUE(b.text.starts_with("Erro de transmissão !!!\r")) << b.text;
}

TEST_F(ConnectionTest, DemoHostNumbersTheTerminalAndShowsItsFirstScreen) {
    host::HostConfig config;
    host::HostServer server(config);
    const uint16_t port = server.Start();
    Client client(port, LockDir());
    ASSERT_TRUE(client.window->Conecta());
    ASSERT_TRUE(WaitFor([&] { return client.Panel(3) == "Term: 001   Imp: 501"; }));
    ASSERT_TRUE(WaitFor([&] {
        for (int r = 0; r < kRows; ++r)
            if (client.Row(r).find("krn-host") != std::string::npos) return true;
        return false;
    }));
    client.window->Desconecta();
    server.Stop();
}

} // namespace
} // namespace vaz::test
