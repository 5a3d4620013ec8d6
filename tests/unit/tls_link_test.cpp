// The link over TLS: verification of the host's certificate, hosts that do not speak TLS, and the
// receive thread and the senders sharing one session under load.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedHost.h"
#include "TlsServer.h"
#include "link/RecordQueues.h"
#include "link/TLeitura.h"
#include "link/TcpSocket.h"
#include "link/Transmitter.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestCertificates.h"

namespace vaz {
namespace {

using namespace std::chrono_literals;
using host::ScriptedHost;
using host::TlsCredentials;
using test::TestCertificates;
constexpr auto kPatience = 10s;

// Polls in short slices, as the main thread does between processing events.
ConnectResult Settle(TcpSocket& s, ConnectResult r, std::chrono::milliseconds limit = kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (r == ConnectResult::Pending && std::chrono::steady_clock::now() < end)
        r = s.PollConnect(20ms);
    return r;
}

ConnectResult ConnectTls(TcpSocket& s, const std::string& host, uint16_t port, const std::string& caFile) {
    return Settle(s, s.StartConnect(host, port, TlsSettings{true, caFile}));
}

std::shared_ptr<const TlsCredentials> Credentials(const TestCertificates::Issued& issued) {
    return std::make_shared<const TlsCredentials>(issued.certFile, issued.keyFile);
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

class TlsLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }
    static std::unique_ptr<TestCertificates> certificates;
};
std::unique_ptr<TestCertificates> TlsLinkTest::certificates;

// Every way a certificate can be refused ends the connect with its own cause; a good one
// connects, by address or by name, and the frames pass unchanged inside the session.
TEST_F(TlsLinkTest, CertificateDecidesTheConnect) {
    const auto now = std::chrono::system_clock::now();
    const std::string ours = certificates->CaFile();
    const std::string missing = certificates->Dir() + "/no-such-ca.pem";
    const std::string notCertificates = certificates->Dir() + "/not-certificates.pem";
    std::ofstream(notCertificates) << "these are not certificates\n";
    const struct {
        const char* name;
        TestCertificates::Request certificate;
        std::string connectTo;
        std::string caFile;
        TlsFailure expected;
        std::string errorHas; // a part of LastError that must be there
    } cases[] = {
        {"good, by address", {"good", {"localhost"}, {"127.0.0.1"}}, "127.0.0.1", ours, TlsFailure::None, ""},
        {"good, by name", {"good-name", {"localhost"}, {}}, "localhost", ours, TlsFailure::None, ""},
        {"made out to another name", {"other", {"elsewhere.example"}, {"10.1.2.3"}}, "127.0.0.1", ours,
         TlsFailure::NameMismatch, "O certificado não pertence ao host \"127.0.0.1\"."},
        {"name not in the certificate", {"other-name", {"elsewhere.example"}, {}}, "localhost", ours,
         TlsFailure::NameMismatch, "\"localhost\""},
        {"expired", {"expired", {"localhost"}, {"127.0.0.1"}, now - 72h, now - 24h}, "127.0.0.1", ours,
         TlsFailure::Expired, "expirou"},
        {"not yet valid", {"future", {"localhost"}, {"127.0.0.1"}, now + 24h, now + 72h}, "127.0.0.1", ours,
         TlsFailure::NotYetValid, "ainda não é válido"},
        {"self-signed", {"self", {"localhost"}, {"127.0.0.1"}, now - 1h, now + 24h, true}, "127.0.0.1", ours,
         TlsFailure::NotTrusted, "não é confiável"},
        {"our CA not named: the system does not know it", {"good-no-ca", {"localhost"}, {"127.0.0.1"}},
         "127.0.0.1", "", TlsFailure::NotTrusted, "não é confiável"},
        {"CA file missing", {"good-missing-ca", {"localhost"}, {"127.0.0.1"}}, "127.0.0.1", missing,
         TlsFailure::CaFile, missing + " (não foi possível abri-lo)"},
        {"CA file without certificates", {"good-bad-ca", {"localhost"}, {"127.0.0.1"}}, "127.0.0.1",
         notCertificates, TlsFailure::CaFile, "(nenhum certificado PEM válido)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host(0, Credentials(certificates->Issue(c.certificate)));
        TcpSocket client;
        const ConnectResult r = ConnectTls(client, c.connectTo, host.Port(), c.caFile);
        EXPECT_EQ(client.LastTlsFailure(), c.expected) << client.LastError();
        if (c.expected != TlsFailure::None) {
            EXPECT_EQ(r, ConnectResult::Failed);
            EXPECT_FALSE(client.IsOpen());
            EXPECT_EQ(client.Descriptor(), -1) << "a refused connection is closed at once";
            EXPECT_NE(client.LastError().find(c.errorHas), std::string::npos) << client.LastError();
            EXPECT_FALSE(host.WaitForClient(50ms)) << "the host must never see a frame";
            continue;
        }
        ASSERT_EQ(r, ConnectResult::Connected) << client.LastError();
        EXPECT_TRUE(client.TlsProtocol() == "TLS1.3" || client.TlsProtocol() == "TLS1.2") << client.TlsProtocol();
        ASSERT_TRUE(host.WaitForClient(kPatience)) << host.HandshakeError();

        const std::vector<uint8_t> identification{0x01, 0x00, 0x06, ' ', ' ', ' ', '9', '.', '0'};
        client.WriteAll(identification.data(), identification.size());
        const auto frame = host.NextClientFrame(kPatience);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->wire, identification);

        host.SendRecord(1, "001hello");
        std::vector<uint8_t> in(3 + 8);
        client.ReadExact(in.data(), in.size());
        EXPECT_EQ(std::string(in.begin() + 3, in.end()), "001hello");
    }
}

// A host without TLS: whether it says something of its own or hangs up on the hello, the
// connect ends at once with that cause, not after the whole wait.
TEST_F(TlsLinkTest, HostWithoutTlsIsNamedAsSuch) {
    const struct {
        const char* name;
        bool hangUp;
    } cases[] = {{"answers with a frame", false}, {"hangs up", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        TcpSocket client;
        ConnectResult r = client.StartConnect("127.0.0.1", host.Port(), TlsSettings{true, certificates->CaFile()});
        r = Settle(client, r, 200ms);
        ASSERT_TRUE(host.WaitForClient(kPatience));
        if (c.hangUp)
            host.CloseClient();
        else
            host.SendKeepAlive(0x00, 0x01, 0x01);
        r = Settle(client, r);
        EXPECT_EQ(r, ConnectResult::Failed);
        EXPECT_EQ(client.LastTlsFailure(), TlsFailure::NotTls) << client.LastError();
    }
}

// A host that accepts and then says nothing keeps the connect pending inside the negotiation,
// so the caller's wait (and nothing else) ends it, and can tell that it ended there.
TEST_F(TlsLinkTest, SilentHostLeavesTheHandshakePending) {
    ScriptedHost host;
    TcpSocket client;
    ConnectResult r = client.StartConnect("127.0.0.1", host.Port(), TlsSettings{true, certificates->CaFile()});
    ASSERT_TRUE(host.WaitForClient(kPatience));
    r = Settle(client, r, 300ms);
    EXPECT_EQ(r, ConnectResult::Pending);
    EXPECT_TRUE(client.Handshaking());
    EXPECT_FALSE(client.IsOpen());
}

// Stopping the receive thread must wake its read inside the session, and a write after the host
// went away must be an error, not SIGPIPE.
TEST_F(TlsLinkTest, ShutdownWakesAReadAndAWriteToAGoneHostThrows) {
    const auto credentials = Credentials(certificates->Loopback());
    {
        ScriptedHost host(0, credentials);
        TcpSocket client;
        ASSERT_EQ(ConnectTls(client, "127.0.0.1", host.Port(), certificates->CaFile()), ConnectResult::Connected)
            << client.LastError();
        auto reading = std::async(std::launch::async, [&client] {
            uint8_t b;
            client.ReadExact(&b, 1);
        });
        EXPECT_EQ(reading.wait_for(100ms), std::future_status::timeout) << "nothing was sent";
        client.Shutdown();
        ASSERT_EQ(reading.wait_for(kPatience), std::future_status::ready);
        EXPECT_THROW(reading.get(), StreamError);
        EXPECT_FALSE(client.IsOpen());
    }
    struct sigaction previous {};
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &deflt, &previous);
    auto client = std::make_unique<TcpSocket>();
    {
        ScriptedHost host(0, credentials);
        ASSERT_EQ(ConnectTls(*client, "127.0.0.1", host.Port(), certificates->CaFile()), ConnectResult::Connected);
        ASSERT_TRUE(host.WaitForClient(kPatience));
    } // the host goes away
    const std::vector<uint8_t> frame(1000, 'x');
    bool thrown = false;
    for (int i = 0; i < 1000 && !thrown; ++i) {
        try {
            client->WriteAll(frame.data(), frame.size());
        } catch (const StreamError&) {
            thrown = true;
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(client->IsOpen());
}

// The receive thread reads the session while the main thread writes a long transfer into it:
// every keep-alive the host sends meanwhile is answered, every host record arrives whole and in
// order, and every chunk of the transfer reaches the host unchanged and in order.
TEST_F(TlsLinkTest, KeepAlivesAnsweredDuringALongTransfer) {
    constexpr int kKeepAlives = 150;
    constexpr int kChunks = 300; // 6 MB of incompressible data to the host
    constexpr size_t kChunkSize = 20000;
    constexpr size_t kRecordSize = 12000;

    ScriptedHost host(0, Credentials(certificates->Loopback()));
    auto socket = std::make_shared<TcpSocket>();
    ASSERT_EQ(ConnectTls(*socket, "127.0.0.1", host.Port(), certificates->CaFile()), ConnectResult::Connected)
        << socket->LastError();
    ASSERT_TRUE(host.WaitForClient(kPatience));

    test::RecordingFrontEnd fe;
    std::atomic<bool> linkUp{true};
    std::atomic<int> disconnects{0};
    Transmitter transmitter(fe, linkUp, [&disconnects] { ++disconnects; });
    transmitter.SetStream(socket.get());
    auto queues = std::make_shared<RecordQueues>();
    TLeitura reader(TLeitura::Links{socket, queues, transmitter, linkUp, fe, [] { return std::string(); }, [] {}});
    reader.Start();

    // The host: a keep-alive asking for an answer, then a record, again and again.
    std::mt19937 hostRandom(7);
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < kKeepAlives; ++i)
        records.push_back(RandomBytes(hostRandom, kRecordSize));
    std::thread hostSender([&] {
        for (const auto& record : records) {
            host.SendKeepAlive(0x00, 0x01, 0x01);
            host.SendRecord(2, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
        }
    });

    // The terminal: the transfer, taking the host's records out of the queue as it goes.
    std::mt19937 clientRandom(11);
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<std::vector<uint8_t>> received;
    auto buffer = std::make_unique<RecordBuffer>();
    auto drain = [&] {
        while (size_t n = queues->Recebe('D', *buffer))
            received.emplace_back(buffer->begin() + 1, buffer->begin() + static_cast<long>(n));
    };
    for (int i = 0; i < kChunks; ++i) {
        chunks.push_back(RandomBytes(clientRandom, kChunkSize));
        transmitter.Transmite(7, "", chunks.back().data(), chunks.back().size());
        drain();
    }
    hostSender.join();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (received.size() < records.size() && std::chrono::steady_clock::now() < end) {
        drain();
        std::this_thread::sleep_for(1ms);
    }

    int answers = 0;
    size_t chunk = 0;
    while (answers < kKeepAlives || chunk < chunks.size()) {
        const auto frame = host.NextClientFrame(kPatience);
        ASSERT_TRUE(frame) << answers << " answers and " << chunk << " chunks arrived; " << host.ParseError();
        if (frame->kind == 1) {
            EXPECT_EQ(frame->PayloadText(), "***");
            ++answers;
        } else {
            ASSERT_EQ(frame->kind, 7);
            ASSERT_LT(chunk, chunks.size());
            EXPECT_EQ(frame->payload, chunks[chunk]) << "chunk " << chunk;
            ++chunk;
        }
    }
    EXPECT_EQ(answers, kKeepAlives);
    EXPECT_EQ(received, records);
    EXPECT_TRUE(reader.Running());
    EXPECT_EQ(disconnects.load(), 0);
    fe.RunPosted();
    EXPECT_TRUE(fe.boxes.empty());
    reader.RequestStop();
    EXPECT_TRUE(reader.WaitFinished(kPatience));
    transmitter.SetStream(nullptr);
}

} // namespace
} // namespace vaz
