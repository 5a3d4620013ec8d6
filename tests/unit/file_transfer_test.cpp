// The file exchange and commands 8 and 9: the exact frames, the files, the panel, cancel, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/CaseName.h"
#include "support/TransferRig.h"

namespace vaz::test {
namespace {

using Frames = std::vector<ClientFrame>;

ClientFrame Request(char what, const std::string& name) {
    return {5, std::string(1, what) + name};
}
ClientFrame Block(const std::string& bytes) {
    return {7, bytes};
}

std::string LastBox(const RecordingFrontEnd& fe) {
    return fe.boxes.empty() ? std::string() : fe.boxes.back().text;
}

TEST(FileReception, ThreeBlocksAreAcknowledgedAndTheStatusFollowsTheEnd) {
    TransferRig rig;
    const std::string data = Pattern(45000);
    std::filesystem::create_directory(rig.dir / "saida");
    rig.Rx("saida\\dados.txt", "DADOS.TXT", "45000");
    EXPECT_EQ(rig.Sent(), Frames{Request('E', "DADOS.TXT")});
    EXPECT_TRUE(rig.panel.visible);
    EXPECT_EQ(rig.panel.message, "Recebendo " + rig.dir.Path() + "/saida/dados.txt");
    EXPECT_TRUE(rig.drain.Held()) << "screen records wait while the file comes in";

    rig.Host(7, data.substr(0, 20000));
    rig.Host(7, data.substr(20000, 20000));
    rig.Host(7, data.substr(40000));
    EXPECT_EQ(rig.Sent(), (Frames{Empty(6), Empty(6), Empty(6)}));
    EXPECT_EQ(rig.panel.value, 45000u);
    EXPECT_EQ(rig.panel.maximum, 45000u);

    rig.Host(4);
    EXPECT_EQ(rig.Sent(), Frames{StatusDone()});
    EXPECT_EQ(ReadFile(rig.dir / "saida/dados.txt"), data);
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_FALSE(rig.exchange.Running());
    EXPECT_FALSE(rig.drain.Held());
    EXPECT_EQ(rig.drainWakes, 1);
    EXPECT_TRUE(rig.frontEnd.boxes.empty());
}

TEST(FileReception, WaitsForRecordsWithoutPollingAndSkipsKindsItDoesNotExpect) {
    TransferRig rig;
    rig.Rx("x.bin", "X", "3");
    rig.Sent();
    for (int i = 0; i < 3; ++i)
        rig.exchange.Pump(); // woken with nothing queued
    rig.Host(6);             // a "ready" means nothing to a reception
    EXPECT_EQ(rig.wakeAgain, 0) << "an idle exchange never asks to run again by itself";
    EXPECT_TRUE(rig.Sent().empty());
    rig.Host(7, "abc");
    rig.Host(4);
    EXPECT_EQ(rig.Sent(), (Frames{Empty(6), StatusDone()}));
    EXPECT_EQ(ReadFile(rig.dir / "x.bin"), "abc");
}

TEST(FileReception, CancelSendsEndThenSuccessAndKeepsWhatArrived) {
    TransferRig rig;
    rig.Rx("parte.bin", "P", "60000");
    rig.Host(7, Pattern(20000));
    rig.Sent();
    rig.transfer.CancelRequested = true;
    rig.exchange.Pump();
    EXPECT_EQ(rig.Sent(), (Frames{Empty(4), StatusDone()}));
    EXPECT_EQ(ReadFile(rig.dir / "parte.bin"), Pattern(20000));
    rig.Host(7, "late block"); // already under way when the host saw the cancel
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_EQ(ReadFile(rig.dir / "parte.bin"), Pattern(20000));
}

TEST(FileReception, HostThatCannotOpenGetsTheFailureStatus) {
    TransferRig rig;
    rig.Rx("y.txt", "NAOHA.TXT", "10");
    rig.Sent();
    rig.Host(21);
    EXPECT_EQ(rig.Sent(), Frames{StatusFailed()});
    EXPECT_EQ(LastBox(rig.frontEnd), "Erro de OPEN no HOST !!!");
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_FALSE(rig.drain.Held());
}

TEST(FileReception, AWriteFailureSendsKind21AndNothingMore) {
    TransferRig rig;
    rig.Rx("/dev/full", "X", "5");
    rig.Sent();
    rig.Host(7, "12345");
    EXPECT_EQ(rig.Sent(), Frames{Empty(21)});
    EXPECT_EQ(LastBox(rig.frontEnd), "Erro de gravação !!!\rNo space left on device");
    rig.Host(4);
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_FALSE(rig.drain.Held());
}

TEST(FileReception, ALocalFileThatCannotBeCreatedSendsOnlyTheFailureStatus) {
    TransferRig rig;
    rig.Rx("nao/existe/z.txt", "Z", "1");
    EXPECT_EQ(rig.Sent(), Frames{StatusFailed()});
    EXPECT_EQ(LastBox(rig.frontEnd), "Erro ao abrir o arquivo " + rig.dir.Path() + "/nao/existe/z.txt !!!");
    EXPECT_FALSE(rig.exchange.Running());
    EXPECT_FALSE(rig.drain.Held());
}

TEST(FileReception, ASizeThatIsNoNumberIsAConversionErrorAndNothingIsSent) {
    TransferRig rig;
    EXPECT_THROW(rig.Rx("a.txt", "A", "12x"), std::invalid_argument);
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "a.txt"));
    EXPECT_EQ(DeclaredSize(" 45000 "), 45000);
    EXPECT_EQ(DeclaredSize("-1"), -1);
    EXPECT_THROW(DeclaredSize(""), std::invalid_argument);
    EXPECT_THROW(DeclaredSize("99999999999999999999"), std::invalid_argument);
}

TEST(FileReception, TheConnectionsEndEndsItWithAMessage) {
    TransferRig rig;
    rig.Rx("c.bin", "C", "40000");
    rig.Host(7, Pattern(20000));
    rig.Sent();
    rig.link.LinkUp = false;
    rig.exchange.ConnectionEnded();
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_EQ(LastBox(rig.frontEnd), "Conexão encerrada durante a transferência !!!");
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_FALSE(rig.drain.Held());

    // A block of the old connection still queued is not part of the next file.
    rig.queues->Push(7, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("old"), 3));
    rig.link.LinkUp = true;
    rig.Rx("d.bin", "D", "3");
    rig.Host(7, "new");
    rig.Host(4);
    EXPECT_EQ(rig.Sent(), (Frames{Request('E', "D"), Empty(6), StatusDone()}));
    EXPECT_EQ(ReadFile(rig.dir / "d.bin"), "new");
}

TEST(FileReception, AFailedSendEndsTheTransferWithItsConnection) {
    TransferRig rig;
    rig.Rx("f.bin", "F", "10");
    rig.stream.FailWrites("Broken pipe");
    rig.Host(7, "0123456789");
    EXPECT_EQ(rig.disconnects, 1);
    EXPECT_FALSE(rig.exchange.Running());
    EXPECT_FALSE(rig.drain.Held());
    ASSERT_EQ(rig.frontEnd.boxes.size(), 2u);
    EXPECT_EQ(rig.frontEnd.boxes[0].text, "Erro de transmissão !!!\rBroken pipe");
    EXPECT_EQ(rig.frontEnd.boxes[1].text, "Conexão encerrada durante a transferência !!!");
}

// A caller's done that throws (a report that cannot be made) leaves the exchange able to run the
// next transfer.
TEST(FileReception, ADoneThatThrowsLeavesTheExchangeWorking) {
    TransferRig rig;
    FileRequest request;
    request.hostName = "R";
    request.localPath = rig.dir / "r.bin";
    rig.transfers.ReceiveFile(request, [](TransferEnd) { throw std::runtime_error("no report"); });
    rig.Host(7, "r");
    EXPECT_THROW(rig.Host(4), std::runtime_error);
    EXPECT_FALSE(rig.drain.Held());
    rig.Sent();
    rig.Rx("s.bin", "S", "1");
    rig.Host(7, "s");
    rig.Host(4);
    EXPECT_EQ(rig.Sent(), (Frames{Request('E', "S"), Empty(6), StatusDone()}));
    EXPECT_EQ(ReadFile(rig.dir / "s.bin"), "s");
}

TEST(FileReception, ScreenRecordsWaitInTheirQueueUntilTheTransferEnds) {
    TransferRig rig;
    std::vector<std::string> handled;
    auto handler = [&](const RecordBuffer& r, size_t n) {
        handled.emplace_back(reinterpret_cast<const char*>(r.data()), n);
        if (r[4] == 27) rig.transfers.Cmd_RX_arquivo(r.data() + 4); // the dispatcher's command 8
    };
    auto screen = [&](const std::string& payload) {
        rig.queues->Push(1, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    };
    const std::vector<uint8_t> command = TransferRig::Command(29, std::string("w.txt\x04W\x04") + "2");
    screen("007" + std::string(command.begin(), command.end() - 1));
    screen("007after");
    rig.drain.Drain(handler);
    EXPECT_EQ(handled.size(), 1u) << "the record after the command waits";
    screen("007later");
    rig.drain.Drain(handler); // a wake-up during the transfer
    EXPECT_EQ(handled.size(), 1u);
    rig.Host(7, "ok");
    rig.Host(4);
    EXPECT_EQ(rig.drainWakes, 1);
    rig.drain.Drain(handler);
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[1], "\x01"
                          "007after");
    EXPECT_EQ(handled[2], "\x01"
                          "007later");
}

struct SendCase {
    const char* name;
    size_t size;
    std::vector<size_t> blocks; // the sizes of the kind 7 frames
};
using vaz::test::PrintTo;

class FileSending : public ::testing::TestWithParam<SendCase> {};

TEST_P(FileSending, EachReadyFetchesOneBlockAndTheEndFollowsAnEmptyRead) {
    const SendCase& c = GetParam();
    TransferRig rig;
    const std::string data = Pattern(c.size, 7);
    WriteFile(rig.dir / "envio.dat", data);
    rig.Tx("envio.dat", "ENVIO.DAT");
    EXPECT_EQ(rig.Sent(), Frames{Request('R', "ENVIO.DAT")});
    EXPECT_EQ(rig.panel.message, "Transmitindo " + rig.dir.Path() + "/envio.dat");
    EXPECT_EQ(rig.panel.maximum, c.size);
    size_t offset = 0;
    for (size_t block : c.blocks) {
        rig.Host(6);
        EXPECT_EQ(rig.Sent(), Frames{Block(data.substr(offset, block))});
        offset += block;
        EXPECT_EQ(rig.panel.value, offset);
    }
    rig.Host(7, "ignored");
    rig.Host(4); // ignored while sending
    EXPECT_TRUE(rig.Sent().empty());
    rig.Host(6);
    EXPECT_EQ(rig.Sent(), (Frames{Empty(4), StatusDone()}));
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_FALSE(rig.drain.Held());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileSending,
                         ::testing::Values(SendCase{"forty_thousand", 40000, {20000, 20000}},
                                           SendCase{"empty", 0, {}},
                                           SendCase{"one_block_and_a_bit", 20001, {20000, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each way a sending ends early: every frame from the start, and the last box (<dir> stands for
// the program's directory).
struct SendEndCase {
    const char* name;
    const char* local;                         // the local path the host names
    std::function<void(TransferRig&)> prepare; // the local file
    std::function<void(TransferRig&)> act;     // after the command
    Frames frames;
    std::string box; // empty: none
};
void PrintTo(const SendEndCase& c, std::ostream* os) {
    *os << c.name;
}

class SendingEnds : public ::testing::TestWithParam<SendEndCase> {};

TEST_P(SendingEnds, WithTheirFramesAndBox) {
    const SendEndCase& c = GetParam();
    TransferRig rig;
    if (c.prepare) c.prepare(rig);
    rig.Tx(c.local, "ARQ");
    if (c.act) c.act(rig);
    EXPECT_EQ(rig.Sent(), c.frames);
    std::string box = c.box;
    if (auto at = box.find("<dir>"); at != std::string::npos) box.replace(at, 5, rig.dir.Path());
    EXPECT_EQ(LastBox(rig.frontEnd), box);
    EXPECT_FALSE(rig.exchange.Running());
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_FALSE(rig.drain.Held());
    rig.Host(6); // a late ready finds nothing to send
    EXPECT_TRUE(rig.Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendingEnds,
    ::testing::Values(
        SendEndCase{
            "cancelled", "c.dat", [](TransferRig& r) { WriteFile(r.dir / "c.dat", Pattern(50000)); },
            [](TransferRig& r) {
                r.Host(6);
                r.transfer.CancelRequested = true;
                r.exchange.Pump();
            },
            Frames{Request('R', "ARQ"), Block(Pattern(50000).substr(0, 20000)), Empty(4), StatusDone()}, ""},
        SendEndCase{"host_cannot_open", "h.dat", [](TransferRig& r) { WriteFile(r.dir / "h.dat", "x"); },
                    [](TransferRig& r) { r.Host(21); }, Frames{Request('R', "ARQ"), StatusFailed()},
                    "Erro de OPEN no HOST !!!"},
        SendEndCase{"missing_file", "falta.dat", nullptr, nullptr, Frames{StatusFailed()},
                    "(2) Erro ao abrir o arquivo <dir>/falta.dat !!!"},
        SendEndCase{"a_directory", "pasta",
                    [](TransferRig& r) { std::filesystem::create_directory(r.dir / "pasta"); }, nullptr,
                    Frames{StatusFailed()}, "(21) Erro ao abrir o arquivo <dir>/pasta !!!"},
        // Reading this process's memory at address 0 fails: a regular file whose read errs.
        SendEndCase{"read_error", "/proc/self/mem", nullptr, [](TransferRig& r) { r.Host(6); },
                    Frames{Request('R', "ARQ"), Empty(4), StatusFailed()},
                    "Erro de leitura do arquivo /proc/self/mem !!!\rInput/output error"},
        SendEndCase{"connection_dropped", "d.dat",
                    [](TransferRig& r) { WriteFile(r.dir / "d.dat", Pattern(50000)); },
                    [](TransferRig& r) {
                        r.Host(6);
                        r.link.LinkUp = false;
                        r.exchange.ConnectionEnded();
                    },
                    Frames{Request('R', "ARQ"), Block(Pattern(50000).substr(0, 20000))},
                    "Conexão encerrada durante a transferência !!!"},
        SendEndCase{"block_cannot_be_written", "w.dat",
                    [](TransferRig& r) { WriteFile(r.dir / "w.dat", "bloco"); },
                    [](TransferRig& r) {
                        r.stream.FailWrites("Broken pipe");
                        r.Host(6);
                        EXPECT_EQ(r.disconnects, 1);
                        ASSERT_EQ(r.frontEnd.boxes.size(), 2u);
                        EXPECT_EQ(r.frontEnd.boxes[0].text, "Erro de transmissão !!!\rBroken pipe");
                    },
                    Frames{Request('R', "ARQ")}, "Conexão encerrada durante a transferência !!!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileSendingFailures, AFileNamedInAnotherLetterCaseIsFound) {
    TransferRig rig;
    WriteFile(rig.dir / "Relatorio.TXT", "conteudo");
    rig.Tx("RELATORIO.txt", "R");
    rig.Host(6);
    EXPECT_EQ(rig.Sent(), (Frames{Request('R', "R"), Block("conteudo")}));
}

TEST(FileSendingFailures, AReadOnlyFileIsSent) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file: the mode proves nothing";
    TransferRig rig;
    WriteFile(rig.dir / "ro.dat", "somente leitura");
    chmod((rig.dir / "ro.dat").c_str(), 0444);
    rig.Tx("ro.dat", "RO");
    rig.Host(6);
    EXPECT_EQ(rig.Sent(), (Frames{Request('R', "RO"), Block("somente leitura")}));
}

struct PathCase {
    const char* name;
    const char* host;  // code page 1252
    const char* local; // with <exe> and <home> for the two roots; "" when there is none
};

class HostPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostPaths, MapToThisMachine) {
    const PathCase& c = GetParam();
    const auto mapped = LocalPathOf(c.host, HostPathRoots{"/opt/vaz/", "/home/ana"});
    std::string expected = c.local;
    for (auto [key, value] : {std::pair{"<exe>", "/opt/vaz"}, std::pair{"<home>", "/home/ana"}})
        if (auto at = expected.find(key); at != std::string::npos)
            expected.replace(at, std::strlen(key), value);
    if (expected.empty())
        EXPECT_FALSE(mapped.has_value()) << *mapped;
    else
        EXPECT_EQ(mapped.value_or("<none>"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostPaths,
    ::testing::Values(PathCase{"drive_c_slashes", "C:/dados/x.txt", "<home>/dados/x.txt"},
                      PathCase{"drive_c_backslashes", "C:\\dados\\x.txt", "<home>/dados/x.txt"},
                      PathCase{"drive_lower_case", "c:\\x.txt", "<home>/x.txt"},
                      PathCase{"drive_relative", "C:x.txt", "<home>/x.txt"},
                      PathCase{"other_drive", "D:\\backup\\y.zip", "<home>/D/backup/y.zip"},
                      PathCase{"rooted_without_drive", "\\dados\\x.txt", "<home>/dados/x.txt"},
                      PathCase{"linux_absolute", "/tmp/a\\b.txt", "/tmp/a/b.txt"},
                      PathCase{"relative", "relato.dat", "<exe>/relato.dat"},
                      PathCase{"relative_mixed", "sub\\dir/f.txt", "<exe>/sub/dir/f.txt"},
                      PathCase{"code_page_1252", "C:\\relat\xf3rio.txt", "<home>/relat\xc3\xb3rio.txt"},
                      PathCase{"network_share", "\\\\servidor\\pasta\\f.txt", ""}, PathCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vaz::test
