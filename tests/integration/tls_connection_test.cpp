// The client with TLS=1 against the demo host: a trusted host connects as before; every refusal
// is one error box naming its cause, and the window is back to idle, ready to try again.
#include <QAction>

#include <filesystem>

#include "ClientFixture.h"
#include "HostServer.h"
#include "TlsServer.h"
#include "support/TestCertificates.h"

namespace vaz::test {
namespace {

using namespace std::chrono_literals;

class TlsConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    std::string LockDir() { return locks_.path().toStdString(); }

    // A client whose profile turns TLS on and names the test CA, copied beside the program.
    std::unique_ptr<Client> TlsClient(uint16_t port, std::chrono::milliseconds connectWait = 10s) {
        auto client = std::make_unique<Client>(port, LockDir(), "1", connectWait, "TLS=1\r\nTLSArquivoCA=ca.pem\r\n");
        std::filesystem::copy_file(certificates->CaFile(), client->Dir() + "/ca.pem");
        return client;
    }

    static std::unique_ptr<host::HostServer> DemoHost(const TestCertificates::Issued* certificate) {
        host::HostConfig config;
        if (certificate) config.tls = std::make_shared<host::TlsCredentials>(certificate->certFile, certificate->keyFile);
        auto server = std::make_unique<host::HostServer>(config);
        server->Start();
        return server;
    }

    static std::unique_ptr<TestCertificates> certificates;
    QTemporaryDir locks_;
};
std::unique_ptr<TestCertificates> TlsConnectionTest::certificates;

TEST_F(TlsConnectionTest, DemoHostOverTlsServesTheTerminalUntilEitherSideHangsUp) {
    const auto certificate = certificates->Loopback();
    auto server = DemoHost(&certificate);
    auto client = TlsClient(server->Port());
    ASSERT_TRUE(client->window->Conecta()) << (client->boxes.boxes.empty() ? "" : client->boxes.boxes[0].text);
    auto firstScreen = [&] {
        for (int r = 0; r < kRows; ++r)
            if (client->Row(r).find("krn-host") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return client->Panel(3) == "Term: 001   Imp: 501"; }));
    ASSERT_TRUE(WaitFor(firstScreen));
    auto idle = [&] { return client->window->findChild<QAction*>("Conexao")->text() == "Conecta"; };
    client->window->Desconecta(); // stops the receive thread blocked in a read of the session
    ASSERT_TRUE(WaitFor(idle));

    // Again, and this time the host goes away: back to idle without a box, as over plain TCP.
    ASSERT_TRUE(client->window->Conecta());
    ASSERT_TRUE(WaitFor(firstScreen));
    server->Stop();
    ASSERT_TRUE(WaitFor(idle));
    EXPECT_FALSE(client->Connected());
    EXPECT_TRUE(client->boxes.boxes.empty());
}

TEST_F(TlsConnectionTest, RefusedConnectNamesTheCauseAndLeavesTheWindowIdle) {
    const auto now = std::chrono::system_clock::now();
    const std::string refused = "Não foi possível conectar !!!\r";
    const auto wrongName = certificates->Issue({"wrong-name", {"elsewhere.example"}, {}});
    const auto expired = certificates->Issue({"expired", {"localhost"}, {"127.0.0.1"}, now - 72h, now - 24h});
    const auto selfSigned = certificates->Issue({"self", {"localhost"}, {"127.0.0.1"}, now - 1h, now + 24h, true});
    const struct {
        const char* name;
        const TestCertificates::Issued* certificate; // none: the host speaks plain TCP
        std::string box;
    } cases[] = {
        {"made out to another name", &wrongName, refused + "O certificado não pertence ao host \"127.0.0.1\"."},
        {"expired", &expired, refused + "O certificado do host expirou."},
        {"self-signed", &selfSigned, refused + "O certificado do host não é confiável."},
        {"host without TLS", nullptr,
         "Não foi possível conectar - TIME-OUT !!!\rO host não respondeu à negociação TLS."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = DemoHost(c.certificate);
        auto client = TlsClient(server->Port(), 500ms);
        for (int attempt = 1; attempt <= 2; ++attempt) { // the instance lock was released: it fails alike
            EXPECT_FALSE(client->window->Conecta());
            ASSERT_EQ(client->boxes.boxes.size(), size_t(attempt));
            EXPECT_EQ(client->boxes.boxes.back().kind, BoxKind::Error);
            EXPECT_EQ(client->boxes.boxes.back().text, c.box);
            EXPECT_FALSE(client->Connected());
            EXPECT_EQ(client->window->windowTitle().toStdString(), "Zederozi Vavireridizi (K.R.N.)");
            EXPECT_EQ(client->window->findChild<QAction*>("Conexao")->text().toStdString(), "Conecta");
            for (const char* item : {"Conexao", "Parametros", "Sair"})
                EXPECT_TRUE(client->window->findChild<QAction*>(item)->isEnabled()) << item;
        }
    }
}

} // namespace
} // namespace vaz::test
