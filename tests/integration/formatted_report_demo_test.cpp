// The demo host's sales report (menu entry 6) through the whole client over loopback: printed as PDF
// on the Impressora queue of a private scheduler and read back with pdftotext, and shown in the
// preview while the host's next screen waits in its queue.
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <regex>

#include "ClientFixture.h"
#include "DemoPrograms.h"
#include "HostServer.h"
#include "SalesReportDemo.h"
#include "link/RecordQueues.h"
#include "support/CupsFixture.h"
#include "support/PdfText.h"
#include "windows/ReportOutput.h"
#include "windows/ReportPreview.h"

namespace vaz::test {
namespace {

constexpr const char* kQueue = "Vendas";

// 1234567 cents as "12.345,67".
std::string Reais(int64_t cents) {
    std::string whole = std::to_string(cents / 100);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<size_t>(at), ".");
    const int rest = static_cast<int>(cents % 100);
    return whole + "," + (rest < 10 ? "0" : "") + std::to_string(rest);
}

// What the demo's rows add up to, from the way the demo makes them: quantity r % 7 + 1 at
// 3 + r % 40 reais and (r * 37) % 100 centavos.
int64_t SalesCents(int from, int to) {
    int64_t sum = 0;
    for (int r = from; r < to; ++r) sum += (r % 7 + 1) * ((3 + r % 40) * 100 + (r * 37) % 100);
    return sum;
}

class FormattedReportDemo : public ::testing::Test {
protected:
    FormattedReportDemo() {
        cups_.AddRawQueue(kQueue);
        port_ = server_.Start();
        client_ = std::make_unique<Client>(port_, locks_.path().toStdString(), "1", std::chrono::seconds(10),
                                           std::string("Impressora=") + kQueue + "\r\n");
        client_->window->show();
    }

    bool ScreenHas(const std::string& text) {
        for (int r = 0; r < kRows; ++r)
            if (client_->Row(r).find(text) != std::string::npos) return true;
        return false;
    }
    void Type(const std::string& keys) {
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
        for (char c : keys) QTest::keyClick(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    void OpenSubmenu() {
        const std::string login = "demo    demo    ";
        std::copy(login.begin(), login.end(), client_->State().startup.LoginBuffer.begin());
        ASSERT_TRUE(client_->window->ConnectAsAutoLogin());
        ASSERT_TRUE(WaitFor([&] { return ScreenHas("6 - Relatorio formatado de vendas"); }));
        client_->State().startup.AutoLogin = 0; // the test ends the connection, not the program
        Type("6");
        ASSERT_TRUE(WaitFor([&] { return ScreenHas("1 - Visualizar na tela"); }));
    }
    // The screen and the boxes, for failure messages.
    std::string Dump() {
        std::string out;
        for (int r = 0; r < kRows; ++r) out += client_->Row(r) + "\n";
        for (const auto& b : client_->boxes.boxes) out += "box: " + b.text + "\n";
        return out;
    }
    std::string Dir() const { return client_->State().startup.ExeDir; }

    CupsFixture cups_;
    host::HostServer server_{host::HostConfig{}};
    uint16_t port_ = 0;
    QTemporaryDir locks_;
    QTemporaryDir work_;
    std::unique_ptr<Client> client_;
};

TEST_F(FormattedReportDemo, PrintedAsPdfOnTheImpressoraQueue) {
    OpenSubmenu();
    Type("2");
    // The client works on this thread: its events run while the host's answer is awaited.
    ASSERT_TRUE(WaitFor([&] { return ScreenHas("enviado ao terminal (impressao)"); }, std::chrono::seconds(20)))
        << Dump();
    const CupsFixture::StoredJob job = cups_.WaitForJob(kQueue, 1);
    EXPECT_EQ(job.title, "Vendas por região");
    ASSERT_EQ(job.data.rfind("%PDF", 0), 0u);
    const std::string pdf = work_.filePath(QStringLiteral("job.pdf")).toStdString();
    std::ofstream(pdf, std::ios::binary) << job.data;

    const int pages = PdfPageCount(pdf);
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p)
        EXPECT_NE(PdfPageText(pdf, p).find("Página " + std::to_string(p) + " de " + std::to_string(pages)),
                  std::string::npos)
            << "page " << p;

    const std::string first = PdfPageText(pdf, 1);
    EXPECT_NE(first.find("Vendas por região - março de 2024"), std::string::npos) << first;
    EXPECT_NE(first.find("VND-2024-03"), std::string::npos) << "the barcode's text";
    EXPECT_NE(first.find("Região: Norte 1"), std::string::npos);
    const int perRegion = host::SalesReportDemo::kRowsPerRegion;
    EXPECT_NE(first.find("20 vendas em Norte 1: R$ " + Reais(SalesCents(0, perRegion))), std::string::npos) << first;

    std::string all;
    for (int p = 1; p <= pages; ++p) all += PdfPageText(pdf, p);
    EXPECT_NE(all.find("20 vendas em Sul 1: R$ " + Reais(SalesCents(4 * perRegion, 5 * perRegion))),
              std::string::npos);
    const std::string last = PdfPageText(pdf, pages);
    EXPECT_NE(last.find("Total geral: R$ " + Reais(SalesCents(0, host::SalesReportDemo::kRows))), std::string::npos)
        << last;

    for (const char* file : {"relato.rrl", "relato.dat", "relato.fr3"})
        EXPECT_FALSE(std::filesystem::exists(Dir() + file)) << file;
    EXPECT_TRUE(client_->boxes.boxes.empty()) << client_->boxes.boxes.front().text;
    EXPECT_EQ(cups_.StoredJobs(kQueue).size(), 1u);
}

TEST_F(FormattedReportDemo, ThePreviewHoldsTheHostsNextScreenUntilItCloses) {
    OpenSubmenu();
    int pages = 0;
    bool nextScreenWaited = false;
    bool screenUntouched = false;
    client_->window->FormattedOutput().SetPreviewHook([&](QDialog& dialog) {
        pages = static_cast<ReportPreview&>(dialog).PageCount();
        // The host answers the data file's status at once; its screen stays queued.
        nextScreenWaited = WaitFor([&] { return client_->Core().Queues().ScreenCount() > 0; });
        screenUntouched = !ScreenHas("enviado ao terminal");
        dialog.close();
    });
    Type("1");
    ASSERT_TRUE(WaitFor([&] { return ScreenHas("enviado ao terminal (previa)"); })) << Dump();
    EXPECT_GE(pages, 2);
    EXPECT_TRUE(nextScreenWaited);
    EXPECT_TRUE(screenUntouched);
    EXPECT_TRUE(cups_.StoredJobs(kQueue).empty());
    EXPECT_TRUE(client_->boxes.boxes.empty()) << client_->boxes.boxes.front().text;
}

} // namespace
} // namespace vaz::test
