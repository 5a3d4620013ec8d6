// A text report from the demo host to the client's viewer over loopback: menu entry 4, every
// block acknowledged, the capture byte for byte, the viewer's pages.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

#include "ClientFixture.h"
#include "DemoPrograms.h"
#include "DemoTextReport.h"
#include "HostServer.h"
#include "services/ReportCapture.h"
#include "windows/QtReportSeat.h"
#include "windows/TFrmRelato.h"

namespace vaz::test {
namespace {

TEST(ReportDemo, MenuEntryFourBringsTheWholeReportIntoTheViewer) {
    std::mutex mutex;
    std::vector<std::string> replies;
    host::HostConfig config;
    config.onEvent = [&](const host::SessionEvent& e) {
        if (e.kind != host::SessionEvent::Kind::ScreenReply) return;
        std::lock_guard<std::mutex> lock(mutex);
        replies.push_back(e.detail);
    };
    host::HostServer server(config);
    const uint16_t port = server.Start();
    QTemporaryDir locks;
    Client client(port, locks.path().toStdString());
    client.window->show();

    const std::string login = "demo    demo    ";
    std::copy(login.begin(), login.end(), client.State().startup.LoginBuffer.begin());
    ASSERT_TRUE(client.window->ConnectAsAutoLogin());
    ASSERT_TRUE(WaitFor([&] { return client.Row(8).find("4 - Relatorio de texto") != std::string::npos; }));
    client.State().startup.AutoLogin = 0; // the test ends the connection, not the program
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), '4');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    ASSERT_TRUE(WaitFor([&] { return client.window->Reports().CurrentViewer() != nullptr; }));
    ASSERT_TRUE(WaitFor(
        [&] { return client.Row(host::kMessageRow).find("Relatorio enviado") != std::string::npos; }));
    TFrmRelato* viewer = client.window->Reports().CurrentViewer();
    std::ifstream in(client.State().startup.ExeDir + kCaptureName, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    const std::string captured = file.str();
    // The host tells how many bytes it sent: all of them are in the capture, in order.
    EXPECT_NE(client.Row(host::kMessageRow)
                  .find("Relatorio enviado: " + std::to_string(captured.size()) + " bytes."),
              std::string::npos);
    EXPECT_EQ(captured.substr(0, 2), "\x1b@");
    EXPECT_EQ(captured.substr(captured.size() - 19), "Fim do relat\xf3rio.\r\n");
    EXPECT_EQ(client.Core().Reports().ByteCount(), captured.size());
    EXPECT_EQ(viewer->bt_pagina()->text(), QStringLiteral("1/13"));
    {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t blocks = (captured.size() + host::kMaxReportBlock - 1) / host::kMaxReportBlock;
        // Each acknowledgement (the byte 0x06, which the host shows as '?') brought the next block.
        EXPECT_GE(blocks, 3u);
        EXPECT_EQ(static_cast<size_t>(std::count(replies.begin(), replies.end(), "?")), blocks);
    }
    EXPECT_TRUE(client.boxes.boxes.empty());
}

} // namespace
} // namespace vaz::test
