// Command 6 in the assembled core: the record, both files over the transfer exchange with pn_msg,
// the import, the report made while later records wait, and the ways the reception ends early.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/MemoryStream.h"
#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "link/Transmitter.h"
#include "services/FileExchange.h"
#include "services/FileTransfers.h"
#include "services/FormattedReport.h"
#include "link/FrameCodec.h"
#include "support/ManualTimers.h"
#include "support/RecordingConnectionView.h"
#include "support/RecordingFrontEnd.h"
#include "support/TransferRig.h"
#include "terminal/Terminal.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kDefinition = "CODIGO;INTEGER;0\r\nNOME;STRING;40\r\nTITULO;VAR;0\r\n--FIM DO DATASET--\r\n"
                                "<TfrxReport/>\r\n";
const std::string kData = std::string("\x01\x00\x01" "7\x02\x00\x03" "Ana\x00", 11) +
                          std::string("\xff\x00\x0dtitulo=Vendas", 16);

class RecordingPanel : public MessagePanel {
public:
    void ShowMessage(const std::string& text) override {
        shown = true;
        log.push_back(text);
    }
    void HideMessage() override { shown = false; }
    bool shown = false;
    std::vector<std::string> log; // every text shown, in order
};

// The engine's side: what it was handed, and a look at the terminal while the report is made.
class RecordingMaker : public ReportMaker {
public:
    void LoadTemplate(const std::string& path) override {
        templatePath = path;
        templateText = ReadFile(path);
    }
    void Produce(const ReportRequest& request) override {
        requests.push_back(request);
        if (whileProducing) whileProducing();
    }
    std::string templatePath, templateText;
    std::vector<ReportRequest> requests;
    std::function<void()> whileProducing;
};

// Notes whether the screen records were held when each box was shown.
class HoldingFrontEnd : public test::RecordingFrontEnd {
public:
    void ShowBox(BoxKind kind, const std::string& text) override {
        heldAtBox.push_back(drain != nullptr && drain->Held());
        RecordingFrontEnd::ShowBox(kind, text);
    }
    const RecordDrain* drain = nullptr;
    std::vector<bool> heldAtBox;
};

class Command6Test : public ::testing::Test {
protected:
    Command6Test() {
        state_->startup.ExeDir = dir_.Path() + "/";
        state_->link.SetNumbers("007", "003");
        state_->link.PrinterName = "Balc\xe3o";
        state_->link.LinkUp = true;
        TerminalOptions options;
        options.lockDir = dir_ / "locks";
        options.reportMaker = &maker_;
        options.messagePanel = &panel_;
        terminal_ = std::make_unique<Terminal>(*state_, fe_, view_, timers_, options);
        terminal_->Sender().SetStream(&stream_);
        fe_.drain = &terminal_->Drain();
    }

    static std::string Command(const std::string& letters, const std::string& fields) {
        return "007\x1b\x1b" + letters + fields;
    }
    // A screen record queued, then the drain as the wake-up runs it.
    void Screen(const std::string& payload) {
        Queue(1, payload);
        terminal_->DrainRecords();
    }
    void Queue(uint8_t kind, const std::string& payload) {
        terminal_->Queues().Push(kind, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    }
    // A file record from the host, and the main thread's posted work run.
    void Host(uint8_t kind, const std::string& payload = {}) {
        Queue(kind, payload);
        fe_.RunPosted();
    }
    // The frames written since the last call, each as its kind, ':' and its payload (inflated).
    std::vector<std::string> Sent() {
        std::vector<std::string> frames;
        const auto writes = stream_.Writes();
        for (; taken_ < writes.size(); ++taken_) {
            const auto& w = writes[taken_];
            std::string frame = std::to_string(w.at(0)) + ":";
            if (w.size() > 1) {
                std::vector<uint8_t> payload(kReceiveBufferSize, 0);
                std::copy(w.begin() + 3, w.end(), payload.begin());
                const size_t n = DeCompres(payload.data(), w.size() - 3, payload.size());
                frame.append(payload.begin(), payload.begin() + static_cast<long>(n));
            }
            frames.push_back(frame);
        }
        return frames;
    }
    std::string Row0() const {
        return std::string(reinterpret_cast<const char*>(&state_->screen.TextPlane[0]), 6);
    }
    bool HasBox(const std::string& text) const {
        for (const auto& b : fe_.boxes)
            if (b.text == text) return true;
        return false;
    }

    TempDir dir_;
    std::unique_ptr<TerminalState> state_ = std::make_unique<TerminalState>();
    HoldingFrontEnd fe_;
    test::RecordingConnectionView view_;
    test::ManualTimers timers_;
    MemoryStream stream_;
    RecordingPanel panel_;
    RecordingMaker maker_;
    std::unique_ptr<Terminal> terminal_;
    size_t taken_ = 0;
};

const std::string kDone = "1:007\x1b\x06" "00";
const std::string kFailed = "1:007\x1b\x06" "10";

TEST_F(Command6Test, BothFilesArriveThenTheReportIsMadeWhileLaterRecordsWait) {
    // The definition padded to 1000 bytes, so that the percentages are easy to read.
    std::string definition = kDefinition;
    definition += std::string(1000 - definition.size() - 2, ' ') + "\r\n";
    ASSERT_EQ(definition.size(), 1000u);

    Screen(Command("PT", "1000\x04" "DEF.RRL\x04" "27\x04" "DAT.DAT"));
    Queue(1, "007depois");
    terminal_->DrainRecords();
    EXPECT_EQ(Sent(), std::vector<std::string>{"5:EDEF.RRL"});
    EXPECT_TRUE(panel_.shown);
    EXPECT_EQ(panel_.log, std::vector<std::string>{""}); // pn_msg with an empty text, no Panel3

    Host(7, definition.substr(0, 250));
    EXPECT_EQ(panel_.log.back(), "Recebendo dados do relatório. ( 25 % )");
    Host(7, definition.substr(250, 749));
    EXPECT_EQ(panel_.log.back(), "Recebendo dados do relatório. ( 99 % )");
    Host(7, definition.substr(999));
    EXPECT_EQ(panel_.log.back(), "Recebendo dados do relatório. ( 100 % )");
    Host(4);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"6:", "6:", "6:", kDone, "5:EDAT.DAT"}));
    EXPECT_EQ(ReadFile(dir_ / "relato.rrl"), definition);
    EXPECT_EQ(state_->screen.TextPlane[0], 0) << "the record after the command still waits";

    std::optional<std::string> titleWhileProducing;
    bool panelWhileProducing = false;
    int waitingWhileProducing = -1;
    maker_.whileProducing = [&] {
        titleWhileProducing = terminal_->FormattedReports().Import().frxReportGetValue("TITULO");
        panelWhileProducing = panel_.shown && panel_.log.back() == kPreparingReport;
        terminal_->DrainRecords(); // a wake-up from inside the print dialog or the preview
        fe_.RunPosted();
        waitingWhileProducing = terminal_->Queues().ScreenCount();
    };
    Host(7, kData);
    Host(4);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"6:", kDone}));

    ASSERT_EQ(maker_.requests.size(), 1u);
    EXPECT_TRUE(maker_.requests[0].PrintAtOnce());
    EXPECT_TRUE(maker_.requests[0].ShowDialog());
    EXPECT_EQ(maker_.requests[0].printerName, "Balc\xe3o");
    EXPECT_EQ(maker_.templatePath, dir_ / "relato.fr3");
    EXPECT_EQ(maker_.templateText, "<TfrxReport/>\r\n" + definition.substr(kDefinition.size()));
    EXPECT_EQ(titleWhileProducing, std::optional<std::string>("Vendas"));
    EXPECT_TRUE(panelWhileProducing);
    EXPECT_EQ(waitingWhileProducing, 1);
    EXPECT_FALSE(panel_.shown);
    EXPECT_EQ(state_->reports.ClientDataSet.RowCount(), 1u);
    for (const char* file : {"relato.rrl", "relato.dat", "relato.fr3"})
        EXPECT_FALSE(fs::exists(dir_ / file)) << file;
    EXPECT_TRUE(fe_.boxes.empty());

    // Once the command is over the record behind it is handled.
    fe_.RunPosted();
    terminal_->DrainRecords();
    EXPECT_EQ(Row0(), "depois");
}

TEST_F(Command6Test, ADeclaredSizeOfZeroShowsNoPercentage) {
    Screen(Command("V ", "0\x04" "A\x04" "0\x04" "B"));
    Host(7, kDefinition);
    EXPECT_EQ(panel_.log.back(), "Recebendo dados do relatório.");
    Host(4);
    Host(7, kData);
    EXPECT_EQ(panel_.log.back(), "Recebendo dados do relatório.");
    Host(4);
    ASSERT_EQ(maker_.requests.size(), 1u);
    EXPECT_FALSE(maker_.requests[0].PrintAtOnce());
}

// Each way a reception ends early ends the command: no second file, no report, pn_msg hidden,
// the screen records free again.
struct EarlyEnd {
    const char* name;
    std::function<void(Command6Test&)> end; // during the definition file's reception
    std::vector<std::string> frames;        // sent after the request
    const char* box;
};
void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << c.name; }

class Command6EarlyEnd : public Command6Test, public ::testing::WithParamInterface<EarlyEnd> {
public:
    using Command6Test::Host;
    void EndConnection() {
        state_->link.LinkUp = false;
        terminal_->Exchange().ConnectionEnded();
    }
};

TEST_P(Command6EarlyEnd, EndsTheCommand) {
    Screen(Command("PT", "30\x04" "A\x04" "10\x04" "B"));
    Queue(1, "007depois");
    Host(7, "half");
    Sent();
    GetParam().end(*this);
    EXPECT_EQ(Sent(), GetParam().frames);
    ASSERT_EQ(fe_.boxes.size(), 1u);
    EXPECT_EQ(fe_.boxes[0].text, GetParam().box);
    EXPECT_FALSE(panel_.shown);
    EXPECT_TRUE(maker_.requests.empty());
    EXPECT_FALSE(terminal_->Exchange().Running());
    EXPECT_FALSE(terminal_->Drain().Held());
    terminal_->DrainRecords();
    EXPECT_EQ(Row0(), "depois");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Command6EarlyEnd,
    ::testing::Values(
        EarlyEnd{"ConnectionEnds", [](Command6Test& t) { static_cast<Command6EarlyEnd&>(t).EndConnection(); }, {},
                 "Conexão encerrada durante a transferência !!!"},
        EarlyEnd{"HostCannotOpen", [](Command6Test& t) { static_cast<Command6EarlyEnd&>(t).Host(21); }, {kFailed},
                 "Erro de OPEN no HOST !!!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Command6Test, ALocalFileThatCannotBeCreatedAsksTheHostForNothing) {
    fs::create_directory(dir_ / "relato.rrl"); // in the way of the file
    Screen(Command("PT", "30\x04" "A\x04" "10\x04" "B"));
    EXPECT_EQ(Sent(), std::vector<std::string>{kFailed});
    EXPECT_EQ(fe_.boxes.at(0).text, "Erro ao abrir o arquivo " + (dir_ / "relato.rrl") + " !!!");
    EXPECT_TRUE(panel_.log.empty());
    EXPECT_FALSE(terminal_->Drain().Held());
}

// A definition that cannot be imported is reported by the general error handler before the host's
// next screen is handled; the files stay for the host's developer, and the next transfer runs.
TEST_F(Command6Test, AnImportErrorIsReportedAndLaterTransfersStillRun) {
    Screen(Command("PT", "30\x04" "A\x04" "10\x04" "B"));
    Host(7, "NOME;STRING;dez\r\n--FIM DO DATASET--\r\n");
    Host(4);
    Host(7, kData);
    Host(4);
    EXPECT_TRUE(maker_.requests.empty());
    ASSERT_EQ(fe_.boxes.size(), 1u);
    EXPECT_EQ(fe_.heldAtBox, std::vector<bool>{true});
    EXPECT_FALSE(panel_.shown);
    EXPECT_TRUE(fs::exists(dir_ / "relato.rrl"));
    EXPECT_FALSE(terminal_->Drain().Held());

    Sent();
    Screen(Command("PT", "30\x04" "A\x04" "10\x04" "B"));
    Host(7, kDefinition);
    Host(4);
    Host(7, kData);
    Host(4);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"5:EA", "6:", kDone, "5:EB", "6:", kDone}));
    EXPECT_EQ(maker_.requests.size(), 1u);
}

// A size that is no number is a conversion error before its file is asked for.
TEST_F(Command6Test, ADataSizeThatIsNoNumberEndsTheCommandAfterTheFirstFile) {
    Screen(Command("PT", "30\x04" "A\x04" "dez\x04" "B"));
    Host(7, kDefinition);
    Host(4);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"5:EA", "6:", kDone}));
    ASSERT_EQ(fe_.boxes.size(), 1u);
    EXPECT_NE(fe_.boxes[0].text.find("dez"), std::string::npos) << fe_.boxes[0].text;
    EXPECT_EQ(fe_.heldAtBox, std::vector<bool>{true});
    EXPECT_FALSE(terminal_->Drain().Held());
    EXPECT_TRUE(maker_.requests.empty());
}

} // namespace
} // namespace vaz
