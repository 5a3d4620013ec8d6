// Command 6 over fake file reception: the fields, the order of the steps, the panel and the percentages.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/FormattedReport.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class RecordingPanel : public MessagePanel {
public:
    void ShowMessage(const std::string& text) override { log.push_back("show " + text); }
    void HideMessage() override { log.push_back("hide"); }
    std::vector<std::string> log;
};

struct Received {
    std::string path, hostName;
    long size;
};

class FormattedReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vaz-cmd6-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        exeDir_ = dir_.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs command 6 with a receiver that "receives" the files from `files` (by host name) and
    // answers `answers` in turn (true when absent).
    void Run(const std::string& options) {
        FormattedReport::Hooks hooks;
        hooks.receive = [this](const std::string& path, const std::string& host, long size, std::function<void(bool)> done) {
            received_.push_back({path, host, size});
            std::ofstream(path, std::ios::binary) << files_[host];
            const bool ok = answers_.empty() ? true : answers_.front();
            if (!answers_.empty()) answers_.erase(answers_.begin());
            done(ok);
        };
        hooks.loadTemplate = [this](const std::string& path) { templates_.push_back(path); };
        hooks.produce = [this](const ReportRequest& r) {
            requests_.push_back(r);
            panel_.log.push_back("produce");
        };
        FormattedReport report(state_, exeDir_, printer_, panel_, hooks);
        report.Comando6(reinterpret_cast<const uint8_t*>(options.c_str()));
    }

    fs::path dir_;
    std::string exeDir_;
    std::string printer_ = "Balcao";
    ReportState state_;
    RecordingPanel panel_;
    std::map<std::string, std::string> files_;
    std::vector<bool> answers_;
    std::vector<Received> received_;
    std::vector<std::string> templates_;
    std::vector<ReportRequest> requests_;
};

TEST_F(FormattedReportTest, ReceivesBothFilesImportsAndPrints) {
    files_["/h/r.rrl"] = "N;INTEGER;0\r\nT;VAR;0\r\n--FIM DO DATASET--\r\n<TfrxReport/>\r\n";
    files_["/h/r.dat"] = "\x01\x00\x01" "7\x00\xff\x00\x08T=Vendas"s;
    Run("PT52\x04/h/r.rrl\x04" "10\x04/h/r.dat");
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].path, exeDir_ + "relato.rrl");
    EXPECT_EQ(received_[0].hostName, "/h/r.rrl");
    EXPECT_EQ(received_[0].size, 52);
    EXPECT_EQ(received_[1].path, exeDir_ + "relato.dat");
    EXPECT_EQ(received_[1].hostName, "/h/r.dat");
    EXPECT_EQ(received_[1].size, 10);
    EXPECT_EQ(templates_, std::vector<std::string>{exeDir_ + "relato.fr3"});
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_TRUE(requests_[0].PrintAtOnce());
    EXPECT_TRUE(requests_[0].ShowDialog());
    EXPECT_EQ(requests_[0].printerName, "Balcao");
    EXPECT_EQ(panel_.log, (std::vector<std::string>{"show " + std::string(kPreparingReport), "produce", "hide"}));
    EXPECT_EQ(state_.ClientDataSet.RowCount(), 1u);
    EXPECT_EQ(state_.ReportVarValues, std::vector<std::string>{"Vendas"});
    EXPECT_FALSE(fs::exists(exeDir_ + "relato.rrl"));
    EXPECT_FALSE(fs::exists(exeDir_ + "relato.dat"));
}

TEST_F(FormattedReportTest, LettersOtherThanPAndTPreview) {
    files_["a"] = "--FIM DO DATASET--\r\n";
    Run("VX1\x04" "a\x04" "1\x04" "b");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_FALSE(requests_[0].PrintAtOnce());
    EXPECT_FALSE(requests_[0].ShowDialog());
}

TEST_F(FormattedReportTest, AFailedReceptionEndsTheCommand) {
    answers_ = {false};
    Run("PT1\x04" "a\x04" "1\x04" "b");
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_TRUE(requests_.empty());
    answers_ = {true, false};
    received_.clear();
    Run("PT1\x04" "a\x04" "1\x04" "b");
    EXPECT_EQ(received_.size(), 2u);
    EXPECT_TRUE(requests_.empty());
    EXPECT_TRUE(panel_.log.empty());
}

TEST_F(FormattedReportTest, SizesMustBeNumbers) {
    EXPECT_THROW(Run("PT1x\x04" "a\x04" "1\x04" "b"), std::invalid_argument);
    EXPECT_TRUE(received_.empty()); // nothing was asked of the host
    EXPECT_THROW(Run("PT1\x04" "a\x04\x04" "b"), std::invalid_argument);
    EXPECT_EQ(received_.size(), 1u); // the first file came; the second size stopped the command
    EXPECT_THROW(Run(""), std::invalid_argument); // a record that ends before its fields
}

TEST_F(FormattedReportTest, TheDataFileNameKeeps200Characters) {
    files_["a"] = "--FIM DO DATASET--\r\n";
    Run("PT1\x04" "a\x04" "1\x04" + std::string(250, 'n'));
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[1].hostName, std::string(200, 'n'));
}

TEST(ReportProgress, Percentages) {
    EXPECT_EQ(ReportProgressText(250, 1000), "Recebendo dados do relatório. ( 25 % )");
    EXPECT_EQ(ReportProgressText(999, 1000), "Recebendo dados do relatório. ( 99 % )");
    EXPECT_EQ(ReportProgressText(1000, 1000), "Recebendo dados do relatório. ( 100 % )");
    // No declared size: no percentage rather than a division by zero.
    EXPECT_EQ(ReportProgressText(10, 0), "Recebendo dados do relatório.");
    EXPECT_EQ(ReportPercentage(10, -5), -1);
}

} // namespace
} // namespace vaz
