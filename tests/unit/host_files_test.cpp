// The demo host's file services: the commands it sends and its side of each exchange.
#include <gtest/gtest.h>

#include "DemoApplication.h"
#include "FileServicesDemo.h"
#include "support/TransferRig.h"

namespace vaz::host {
namespace {

using vaz::test::TempDir;
using vaz::test::WriteFile;

// The records as (kind, data): screen records are kind 1.
std::vector<std::pair<int, std::string>> Kinds(const std::vector<OutgoingRecord>& records) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& r : records)
        out.emplace_back(r.to == OutgoingRecord::To::Transfer ? r.kind : 1, r.data);
    return out;
}

std::string Option(char c) {
    return std::string(1, c);
}

TEST(HostFileServices, SendsItsSampleFileInBlocksPacedByTheTerminal) {
    FileServicesDemo files(ScreenContext{}, "");
    files.Open();
    bool leave = false;
    auto records = Kinds(files.Answer(Option('1'), leave));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second, std::string("\x1b\x1d  krn-demo-recebido.txt\x04"
                                             "DEMO.TXT\x04"
                                             "45000"));
    const std::string sample = FileServicesDemo::SampleFile();
    std::string got;
    auto next = Kinds(files.OnTransferFrame(5, "EDEMO.TXT"));
    while (next.size() == 1 && next[0].first == 7) {
        got += next[0].second;
        next = Kinds(files.OnTransferFrame(6, ""));
    }
    EXPECT_EQ(got, sample);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].first, 4);
    auto done = files.Answer("\x1b\x06"
                             "00",
                             leave);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NE(done[0].data.find("Enviados 45000 bytes"), std::string::npos);
}

TEST(HostFileServices, ServesTheClientProgramWithAByteMorePerBlock) {
    TempDir dir;
    const std::string program = vaz::test::Pattern(30000);
    WriteFile(dir / "vazavovu", program);
    FileServicesDemo files(ScreenContext{}, dir / "vazavovu");
    files.Open();
    bool leave = false;
    auto records = Kinds(files.Answer(Option('4'), leave));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second, std::string("\x1b\x16VAZAVOVU.EXE\x04") + "30000");
    auto first = Kinds(files.OnTransferFrame(5, "EVAZAVOVU.EXE"));
    auto second = Kinds(files.OnTransferFrame(6, ""));
    auto end = Kinds(files.OnTransferFrame(6, ""));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].second.size(), 20000u);
    EXPECT_EQ(first[0].second.substr(0, 19999) + second[0].second.substr(0, second[0].second.size() - 1),
              program);
    EXPECT_EQ(end, (std::vector<std::pair<int, std::string>>{{4, ""}}));
    EXPECT_EQ(Kinds(files.OnTransferFrame(5, "EVAZAVOVU.EXE.sig")),
              (std::vector<std::pair<int, std::string>>{{21, ""}}))
        << "the demo signs nothing";
}

TEST(HostFileServices, FetchesAFileAndShowsWhatCame) {
    FileServicesDemo files(ScreenContext{}, "");
    files.Open();
    bool leave = false;
    auto records = Kinds(files.Answer(Option('2'), leave));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second, std::string("\x1b\x1e  vazavovu.ini\x04PERFIL.INI"));
    EXPECT_EQ(Kinds(files.OnTransferFrame(5, "RPERFIL.INI")),
              (std::vector<std::pair<int, std::string>>{{6, ""}}));
    EXPECT_EQ(Kinds(files.OnTransferFrame(7, "[Parametros]\r\nHost=x\r\n")),
              (std::vector<std::pair<int, std::string>>{{6, ""}}));
    EXPECT_TRUE(files.OnTransferFrame(4, "").empty());
    auto done = files.Answer("\x1b\x06"
                             "00",
                             leave);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NE(done[0].data.find("Recebidos 22 bytes; 1a linha: [Parametros]"), std::string::npos);

    EXPECT_EQ(Kinds(files.OnTransferFrame(5, "EOUTRO.TXT")),
              (std::vector<std::pair<int, std::string>>{{21, ""}}))
        << "a file the host never offered";
}

TEST(HostFileServices, TheLocalCommandGoesWithNothingExpectedBackAndF3Leaves) {
    FileServicesDemo files(ScreenContext{}, "");
    files.Open();
    bool leave = false;
    auto records = Kinds(files.Answer(Option('3'), leave));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].second, std::string("\x1b\x17 touch /tmp/krn-host-comando-local.txt"));
    EXPECT_FALSE(leave);
    EXPECT_TRUE(files
                    .Answer("\x1b"
                            "03",
                            leave)
                    .empty());
    EXPECT_TRUE(leave);
    EXPECT_FALSE(files.Active());
}

} // namespace
} // namespace vaz::host
