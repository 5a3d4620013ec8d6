// Text reports without a window: pages, hidden bytes, capture and acknowledgements, the viewer's
// print, save and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/RAWPrinting.h"
#include "services/ReportCapture.h"
#include "services/ReportPages.h"
#include "services/ReportSeat.h"
#include "services/TextReport.h"
#include "support/CaseName.h"
#include "support/CoreHarness.h"
#include "support/CupsFixture.h"
#include "support/RecordingFrontEnd.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

std::string Lines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "linha " + std::to_string(i) + "\r\n";
    return text;
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::string> PageTexts(const std::string& report, const ReportPages& pages) {
    std::vector<std::string> texts;
    for (const PageSpan& span : pages.Pages())
        texts.push_back(
            ReportPages::Visible(std::string_view(report).substr(span.begin, span.end - span.begin)));
    return texts;
}

struct PagingCase {
    const char* name;
    std::string report;
    std::vector<std::string> pages; // each page's text
};

std::vector<PagingCase> PagingCases() {
    return {
        {"130LinesMake66And64", Lines(1, 130), {Lines(1, 66), Lines(67, 64)}},
        {"FormFeedAfterTheTenthLine", Lines(1, 10) + "\f" + Lines(11, 3), {Lines(1, 10), Lines(11, 3)}},
        {"LeadingFormFeedMakesAnEmptyFirstPage", "\f" + Lines(1, 2), {"", Lines(1, 2)}},
        {"TwoFormFeedsInARowMakeAnEmptyPage",
         Lines(1, 2) + "\f\f" + Lines(3, 1),
         {Lines(1, 2), "", Lines(3, 1)}},
        {"FormFeedRightAfterAFullPageMakesNoEmptyPage",
         Lines(1, 66) + "\f" + Lines(67, 1),
         {Lines(1, 66), Lines(67, 1)}},
        {"FormFeedAfterSeventyLinesEndsTheSecondPage",
         Lines(1, 70) + "\f" + Lines(71, 1),
         {Lines(1, 66), Lines(67, 4), Lines(71, 1)}},
        {"TextBeforeAFormFeedStaysOnItsPage",
         Lines(1, 1) + "fim\f" + Lines(2, 1),
         {Lines(1, 1) + "fim", Lines(2, 1)}},
        {"LastLineWithoutLineFeedIsLeftOut", Lines(1, 2) + "sem fim", {Lines(1, 2)}},
        {"OnlyAnUnfinishedLineMakesNoPage", "sem fim", {}},
        {"EmptyReportHasNoPages", "", {}},
        {"TrailingFormFeedAddsNoPage", Lines(1, 3) + "\f", {Lines(1, 3)}},
        {"ControlBytesAreHiddenAndTheTextAfterEscStays",
         "\x1b"
         "E\x0f"
         "negrito\x12\r\n\x1b@x\r\n",
         {"Enegrito\r\n@x\r\n"}},
        {"Cp1252AccentsPassUnchanged",
         "Relat\xf3rio \x80 a\xe7\xe3o\r\n",
         {"Relat\xf3rio \x80 a\xe7\xe3o\r\n"}},
    };
}

class PagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTest, PagesAreTheSameHoweverTheBytesArrive) {
    const PagingCase& c = GetParam();
    for (size_t piece : {c.report.size() + 1, size_t{1}, size_t{7}}) {
        ReportPages pages;
        for (size_t at = 0; at < c.report.size(); at += piece)
            pages.Feed(std::string_view(c.report).substr(at, piece));
        pages.Finish();
        EXPECT_EQ(PageTexts(c.report, pages), c.pages) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PagingTest, ::testing::ValuesIn(PagingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PagingTest, HundredThousandLinesMakeFullPagesAndAShortLastOne) {
    const std::string report = Lines(1, 100000);
    ReportPages pages;
    pages.Feed(report);
    pages.Finish();
    ASSERT_EQ(pages.Count(), 1516u); // 1515 pages of 66 and one of 10
    const std::vector<std::string> texts = PageTexts(report, pages);
    EXPECT_EQ(LineCount(texts.front()), 66);
    EXPECT_EQ(texts.back(), Lines(99991, 10));
}

// A window seat that remembers what the capture asked of it.
class RecordingReportSeat : public ReportSeat {
public:
    void ShowProgress(const std::string& text) override {
        visible = true;
        progress.push_back(text);
    }
    void HideProgress() override { visible = false; }
    void OpenViewer(const std::string& path) override { viewers.push_back(path); }

    bool visible = false;
    std::vector<std::string> progress;
    std::vector<std::string> viewers;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Record(const std::string& data) {
    return std::string("\x01"
                       "007") +
           data;
}

const std::string kStart = Record("\x1b\x18");
const std::string kEnd = Record("\x1b\x1a");
std::string Block(const std::string& text) {
    return Record("\x1b\x19" + text);
}

// Commands 3, 4 and 5 through the dispatcher, into a program directory of the test's own.
class CaptureTest : public ::testing::Test {
protected:
    CaptureTest() {
        dir = fs::temp_directory_path() / ("vaz-capture-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        core.state.startup.ExeDir = dir.string() + "/";
        core.state.link.SetNumbers("007", "008");
        DispatcherHooks& hooks = core.dispatcher.Hooks();
        hooks.ReportStart = [this] { capture.ReportStart(); };
        hooks.ReportData = [this](const uint8_t* data) { capture.ReportData(data); };
        hooks.ReportEnd = [this] { capture.ReportEnd(); };
    }
    ~CaptureTest() override { fs::remove_all(dir); }

    std::string CapturePath() const { return (dir / "vazavovu.rel").string(); }

    // Feeds a record as the drain does: an exception goes to the general error handler.
    void Feed(const std::string& record) {
        RunGuarded(core.frontEnd, [&] { core.Feed(record); });
    }

    fs::path dir;
    test::CoreHarness core;
    RecordingReportSeat seat;
    ReportCapture capture{ReportCaptureParts{core.state.startup, core.state.link}, seat, core.transmitter};
};

TEST_F(CaptureTest, EachBlockIsWrittenAcknowledgedAndCounted) {
    Feed(kStart);
    EXPECT_TRUE(seat.visible);
    EXPECT_TRUE(fs::exists(CapturePath()));
    Feed(Block("primeiro bloco\r\n"));
    Feed(Block(""));
    Feed(Block("Relat\xf3rio\f"));

    const auto sent = core.TakeSent();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& frame : sent) {
        EXPECT_EQ(frame.kind, 1);
        EXPECT_EQ(frame.payload, "007\x06");
    }
    EXPECT_EQ(capture.ByteCount(), 16u + 0u + 10u);
    EXPECT_EQ(seat.progress,
              (std::vector<std::string>{"Recebendo relatório.  ( 0 )", "Recebendo relatório.  ( 16 )",
                                        "Recebendo relatório.  ( 16 )", "Recebendo relatório.  ( 26 )"}));
    EXPECT_EQ(ReadFile(CapturePath()), "primeiro bloco\r\nRelat\xf3rio\f");

    Feed(kEnd);
    EXPECT_FALSE(seat.visible);
    EXPECT_EQ(seat.viewers, std::vector<std::string>{CapturePath()});
    EXPECT_TRUE(core.frontEnd.boxes.empty());
    EXPECT_TRUE(fs::exists(CapturePath())); // only the viewer's Fechar deletes it
}

TEST_F(CaptureTest, BlockEndsAtTheRecordsFirstZeroByte) {
    Feed(kStart);
    Feed(Block(std::string("antes\0depois", 12)));
    EXPECT_EQ(ReadFile(CapturePath()), "antes");
    EXPECT_EQ(capture.ByteCount(), 5u);
}

TEST_F(CaptureTest, LargestBlockARecordCarriesIsStoredWhole) {
    const std::string block(20004 - 5, 'x'); // tag and command word take 5 of the record's payload
    Feed(kStart);
    Feed(Block(block));
    EXPECT_EQ(ReadFile(CapturePath()), block);
    EXPECT_EQ(core.TakeSent().size(), 1u);
}

// Command 4 with no capture open stores nothing, so it acknowledges nothing: the host learns of
// the fault by the missing acknowledgement, the user by the box.
TEST_F(CaptureTest, BlockWithoutACaptureIsReportedAndNotAcknowledged) {
    auto expectRefused = [this](const char* when) {
        core.TakeSent();
        core.frontEnd.boxes.clear();
        Feed(Block("perdido\r\n"));
        EXPECT_TRUE(core.TakeSent().empty()) << when;
        ASSERT_EQ(core.frontEnd.boxes.size(), 1u) << when;
        EXPECT_EQ(core.frontEnd.boxes[0].kind, BoxKind::Error);
        EXPECT_EQ(core.frontEnd.boxes[0].text, kNoCapture);
    };
    expectRefused("before any command 3");
    EXPECT_FALSE(fs::exists(CapturePath()));

    Feed(kStart);
    Feed(Block("x"));
    Feed(kEnd);
    expectRefused("after command 5");
    EXPECT_EQ(ReadFile(CapturePath()), "x");
    EXPECT_EQ(capture.ByteCount(), 1u);
}

TEST_F(CaptureTest, FileThatCannotBeCreatedFailsTheFirstBlockWithoutAcknowledgement) {
    core.state.startup.ExeDir = (dir / "sumiu").string() + "/"; // a program directory that is gone
    Feed(kStart);
    EXPECT_TRUE(core.frontEnd.boxes.empty()); // command 3 itself says nothing
    Feed(Block("bloco\r\n"));
    EXPECT_TRUE(core.TakeSent().empty());
    ASSERT_EQ(core.frontEnd.boxes.size(), 1u);
    EXPECT_NE(core.frontEnd.boxes[0].text.find(capture.CapturePath()), std::string::npos);
    EXPECT_EQ(capture.ByteCount(), 0u);
}

TEST_F(CaptureTest, FailedWriteIsReportedNotAcknowledgedAndLeavesOnlyAcknowledgedBlocks) {
    Feed(kStart);
    Feed(Block("bom\r\n"));
    core.TakeSent();
    // A write that the system refuses: the file may grow no further.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit tight = old;
    tight.rlim_cur = 8;
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    Feed(Block("grande demais\r\n"));
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(core.TakeSent().empty());
    ASSERT_EQ(core.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(capture.ByteCount(), 5u);
    EXPECT_EQ(ReadFile(CapturePath()), "bom\r\n");
    EXPECT_EQ(seat.progress.back(), "Recebendo relatório.  ( 5 )");
}

TEST_F(CaptureTest, CommandThreeStartsANewFileAndLeavesTheOldOneToItsReader) {
    Feed(kStart);
    Feed(Block("primeiro\r\n"));
    Feed(kEnd);
    auto first = CaptureFile::OpenForReading(CapturePath()); // what a viewer holds
    ASSERT_TRUE(first);

    Feed(kStart);
    Feed(Block("segundo\r\n"));
    EXPECT_EQ(capture.ByteCount(), 9u);
    EXPECT_EQ(ReadFile(CapturePath()), "segundo\r\n");
    std::string old(10, '\0');
    EXPECT_EQ(first->ReadAt(0, reinterpret_cast<uint8_t*>(old.data()), 10), 10u);
    EXPECT_EQ(old, "primeiro\r\n");
    EXPECT_FALSE(first->IsNamed(CapturePath()));
}

// The viewer's logic over a capture file in a directory of its own.
class ViewerTest : public ::testing::Test {
protected:
    ViewerTest() {
        dir = fs::temp_directory_path() / ("vaz-viewer-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ViewerTest() override { fs::remove_all(dir); }

    std::string Path(const char* name = "vazavovu.rel") const { return (dir / name).string(); }
    void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path dir;
    test::RecordingFrontEnd fe;
    RAWPrinting printer; // closed: these tests do not print
};

TEST_F(ViewerTest, LoadsPagesAndNavigatesWithTheCounter) {
    Write(Path(), Lines(1, 132) +
                      "\x1b"
                      "E" +
                      Lines(133, 1) + "sem fim");
    TextReport report(Path(), fe, printer);
    ASSERT_TRUE(report.Load());
    EXPECT_EQ(report.Counter(), "1/3");
    EXPECT_EQ(report.PageText(), Lines(1, 66));
    report.Next();
    report.Next();
    report.Next(); // past the end: stays
    EXPECT_EQ(report.Counter(), "3/3");
    EXPECT_EQ(report.PageText(), "Elinha 133\r\n");
    report.Prior();
    EXPECT_EQ(report.PageText(), Lines(67, 66));
    report.First();
    report.Prior(); // before the start: stays
    EXPECT_EQ(report.Counter(), "1/3");
    report.Last();
    EXPECT_EQ(report.Counter(), "3/3");
}

TEST_F(ViewerTest, MissingCaptureIsReportedAndLeavesAnEmptyViewer) {
    TextReport report(Path(), fe, printer);
    EXPECT_FALSE(report.Load());
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(fe.boxes[0].text, "Relatório não encontrado !!!");
    EXPECT_EQ(report.Counter(), "0/0");
    EXPECT_EQ(report.PageText(), "");
    report.Imprimir();
    EXPECT_EQ(fe.boxes.back().text, "Relatório não encontrado !!!");
    EXPECT_EQ(fe.boxes.size(), 2u);
}

TEST_F(ViewerTest, FecharIsWhatDeletesTheCaptureAndOnlyItsOwn) {
    Write(Path(), Lines(1, 3));
    TextReport first(Path(), fe, printer);
    ASSERT_TRUE(first.Load());
    first.Next();
    first.CloseQuery();
    (void)first.PageText();
    EXPECT_TRUE(fs::exists(Path()));
    EXPECT_FALSE(first.PullsFocus());
    EXPECT_FALSE(first.CloseRequested());
    first.Fechar();
    EXPECT_TRUE(first.CloseRequested());
    EXPECT_FALSE(fs::exists(Path()));

    // A second report replaced the file under the name: the first viewer's Fechar leaves it.
    Write(Path(), Lines(1, 1));
    TextReport older(Path(), fe, printer);
    ASSERT_TRUE(older.Load());
    ASSERT_EQ(::unlink(Path().c_str()), 0);
    Write(Path(), Lines(2, 1));
    TextReport newer(Path(), fe, printer);
    ASSERT_TRUE(newer.Load());
    older.Fechar();
    EXPECT_EQ(ReadFile(Path()), Lines(2, 1));
    EXPECT_EQ(older.PageText(), Lines(1, 1)); // still its own report
    newer.Fechar();
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(ViewerTest, SalvarReplacesAnExistingFileWithTheUnchangedBytes) {
    const std::string bytes = "\x1b@" + Lines(1, 70) +
                              "\f\x0f"
                              "fim sem linha";
    Write(Path(), bytes);
    Write(Path("relatorio.txt"), "antigo e mais comprido do que isto");
    TextReport report(Path(), fe, printer);
    ASSERT_TRUE(report.Load());
    EXPECT_TRUE(report.Salvar(Path("relatorio.txt")));
    EXPECT_EQ(ReadFile(Path("relatorio.txt")), bytes);
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2); // no temporary left
}

// Where the copy cannot be made, the user is told and whatever was at the place stays.
TEST_F(ViewerTest, SalvarThatFailsIsReportedAndKeepsWhatWasThere) {
    Write(Path(), Lines(1, 2000));
    fs::create_directories(dir / "pasta" / "dentro");
    Write(Path("anterior.txt"), "anterior");
    TextReport report(Path(), fe, printer);
    ASSERT_TRUE(report.Load());

    EXPECT_FALSE(report.Salvar((dir / "sumiu" / "relatorio.txt").string())); // no such directory
    EXPECT_FALSE(report.Salvar("/proc/relatorio.txt"));                      // a directory nobody writes in
    EXPECT_FALSE(report.Salvar((dir / "pasta").string()));                   // a directory is no file
    // The disk fills up halfway through the copy.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit tight = old;
    tight.rlim_cur = 1000;
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool saved = report.Salvar(Path("anterior.txt"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);

    ASSERT_EQ(fe.boxes.size(), 4u);
    for (const auto& box : fe.boxes) {
        EXPECT_EQ(box.kind, BoxKind::Plain);
        EXPECT_EQ(box.text, "Salva do relatório falhou !!!");
    }
    EXPECT_EQ(ReadFile(Path("anterior.txt")), "anterior");
    EXPECT_TRUE(fs::exists(dir / "pasta" / "dentro"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3); // no temporary left
}

// Printing through a real scheduler with a raw queue, read back byte for byte.
class ViewerPrintTest : public ViewerTest {
protected:
    ViewerPrintTest() {
        cups.AddRawQueue("relatorios");
        printer.OpenRAWPrinter("relatorios");
    }
    test::CupsFixture cups;
};

TEST_F(ViewerPrintTest, PrintsTheCapturesBytesUnchanged) {
    std::string bytes = "\x1b@\x0f" + Lines(1, 200) +
                        "\f\x12Relat\xf3rio\r\n\x1b"
                        "Efim sem linha";
    bytes += std::string(300000, 'z'); // more than one read block
    Write(Path(), bytes);
    TextReport report(Path(), fe, printer);
    ASSERT_TRUE(report.Load());
    report.Imprimir();
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_FALSE(printer.IsDocumentOpen());
    const auto job = cups.WaitForJob("relatorios", printer.JobId());
    EXPECT_EQ(job.title, "Relatório - KRN");
    EXPECT_EQ(job.data, bytes);
}

TEST_F(ViewerPrintTest, HostDocumentStillOpenIsNotInterrupted) {
    Write(Path(), Lines(1, 2));
    TextReport report(Path(), fe, printer);
    ASSERT_TRUE(report.Load());
    printer.StartRAWDocument("impressao do KRN");
    const int hostJob = printer.JobId();
    report.Imprimir();
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "Impressora ocupada !!!");
    printer.WriteRAWData("host");
    printer.EndRAWDocument();
    EXPECT_EQ(cups.WaitForJob("relatorios", hostJob).data, "host");
    EXPECT_EQ(printer.JobId(), hostJob);
}

} // namespace
} // namespace vaz
