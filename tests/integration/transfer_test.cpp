// Files both ways between the real client and a scripted host over loopback: the frames on the wire,
// the progress panel, the screen records that wait, Cancela and the host going away.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ClientFixture.h"
#include "ScriptedHost.h"
#include "support/TransferRig.h"

namespace vaz::test {
namespace {

using namespace std::chrono_literals;
using host::ScriptedHost;

class TransferTest : public ::testing::Test {
protected:
    // A connected client whose numbers are 007 (terminal) and 003 (printer).
    std::unique_ptr<Client> Connect(ScriptedHost& host) {
        auto client = std::make_unique<Client>(host.Port(), locks_.path().toStdString());
        client->window->show(); // the panel and its button are looked at and clicked
        EXPECT_TRUE(client->window->Conecta());
        EXPECT_TRUE(host.WaitForClient(5s));
        EXPECT_TRUE(AwaitFrame(host).has_value()); // the identification
        host.SendRecord(1, "***007003");
        EXPECT_TRUE(WaitFor([&] { return client->Panel(3) == "Term: 007   Imp: 003"; }));
        return client;
    }

    // Waits, processing the client's events (the client runs on this thread), for its next frame.
    static std::optional<host::Frame> AwaitFrame(ScriptedHost& host) {
        std::optional<host::Frame> f;
        WaitFor([&] { return (f = host.NextClientFrame(1ms)).has_value(); });
        return f;
    }
    // The same frame as kind and payload; kind 0 when none came.
    static ClientFrame Await(ScriptedHost& host) {
        auto f = AwaitFrame(host);
        if (!f) return {};
        return {f->kind, f->PayloadText()};
    }

    static QWidget* Panel3(Client& c) { return c.window->findChild<QWidget*>("Panel3"); }
    static QProgressBar* Gauge1(Client& c) { return c.window->findChild<QProgressBar*>("Gauge1"); }

    QTemporaryDir locks_;
    TempDir files_;
};

TEST_F(TransferTest, AFileFromTheHostInThreeBlocksWhileAScreenRecordWaits) {
    ScriptedHost host;
    auto client = Connect(host);
    const std::string path = files_ / "recebido.bin";
    const std::string data = Pattern(45000);
    host.SendRecord(1, "007\x1b\x1d  " + path +
                           "\x04"
                           "DADOS.BIN\x04"
                           "45000");
    EXPECT_EQ(Await(host), (ClientFrame{5, "EDADOS.BIN"}));
    EXPECT_TRUE(Panel3(*client)->isVisible());
    EXPECT_EQ(client->window->findChild<QLabel*>("lb_msg_txrx")->text().toStdString(), "Recebendo " + path);

    host.SendRecord(1, "007\fDEPOIS DA TRANSFERENCIA"); // waits in its queue
    for (size_t at = 0; at < data.size(); at += 20000) {
        host.SendRecord(7, data.substr(at, 20000));
        const auto ack = AwaitFrame(host);
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->wire, std::vector<uint8_t>{6}) << "kind 6 is the kind byte alone";
    }
    ASSERT_TRUE(WaitFor([&] { return Gauge1(*client)->value() == 45000; }));
    EXPECT_EQ(Gauge1(*client)->maximum(), 45000);
    QTest::qWait(20);
    EXPECT_FALSE(client->Row(0).starts_with("DEPOIS")) << "no screen record is handled during a transfer";

    host.SendRecord(4, "");
    const auto status = AwaitFrame(host);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->wire, (std::vector<uint8_t>{1, 0, 7, '0', '0', '7', 0x1b, 0x06, '0', '0'}));
    EXPECT_EQ(ReadFile(path), data);
    ASSERT_TRUE(WaitFor([&] { return client->Row(0).starts_with("DEPOIS DA TRANSFERENCIA"); }));
    EXPECT_FALSE(Panel3(*client)->isVisible());
    EXPECT_TRUE(client->boxes.boxes.empty());
}

TEST_F(TransferTest, AFileToTheHostPacedByTheHost) {
    ScriptedHost host;
    auto client = Connect(host);
    const std::string path = files_ / "envio.bin";
    const std::string data = Pattern(40000, 3);
    WriteFile(path, data);
    host.SendRecord(1, "007\x1b\x1e  " + path +
                           "\x04"
                           "ENVIO.BIN");
    EXPECT_EQ(Await(host), (ClientFrame{5, "RENVIO.BIN"}));
    QTest::qWait(20);
    EXPECT_FALSE(host.NextClientFrame(0ms)) << "the first block waits for the host's first kind 6";
    host.SendRecord(6, "");
    EXPECT_EQ(Await(host), (ClientFrame{7, data.substr(0, 20000)}));
    host.SendRecord(6, "");
    EXPECT_EQ(Await(host), (ClientFrame{7, data.substr(20000)}));
    host.SendRecord(6, "");
    const auto end = AwaitFrame(host);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->wire, std::vector<uint8_t>{4});
    EXPECT_EQ(Await(host), (ClientFrame{1, std::string("007\x1b\x06"
                                                       "00")}));
    EXPECT_EQ(Gauge1(*client)->value(), 40000);
}

TEST_F(TransferTest, CancelaEndsAReceptionWithKind4AndTheSuccessStatus) {
    ScriptedHost host;
    auto client = Connect(host);
    const std::string path = files_ / "parcial.bin";
    host.SendRecord(1, "007\x1b\x1d  " + path +
                           "\x04"
                           "GRANDE\x04"
                           "100000");
    EXPECT_EQ(Await(host), (ClientFrame{5, "EGRANDE"}));
    host.SendRecord(7, Pattern(20000));
    EXPECT_EQ(Await(host).kind, 6);
    auto* button = client->window->findChild<QPushButton*>("bt_cancela");
    ASSERT_TRUE(WaitFor([&] { return button->isVisible(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Await(host), Empty(4));
    EXPECT_EQ(Await(host), StatusDone());
    EXPECT_EQ(ReadFile(path), Pattern(20000));
    EXPECT_FALSE(Panel3(*client)->isVisible());
}

TEST_F(TransferTest, TheHostGoingAwayEndsTheTransferWithAMessage) {
    ScriptedHost host;
    auto client = Connect(host);
    host.SendRecord(1, "007\x1b\x1d  " + (files_ / "x.bin") +
                           "\x04"
                           "X\x04"
                           "50000");
    EXPECT_EQ(Await(host), (ClientFrame{5, "EX"}));
    host.CloseClient();
    ASSERT_TRUE(WaitFor([&] { return client->HasBox("Conexão encerrada durante a transferência !!!"); }));
    EXPECT_FALSE(Panel3(*client)->isVisible());
    EXPECT_FALSE(client->Core().Drain().Held());
}

} // namespace
} // namespace vaz::test
