// Raw printing against a private CUPS scheduler: names, errors and the bytes that reach the queue.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/RAWPrinting.h"
#include "support/CupsFixture.h"
#include "support/PrintErrors.h"

namespace vaz {
namespace {

using test::CupsFixture;

constexpr const char* kPrintFailed = "Erro ao imprimir o documento.";
constexpr const char* kNoDefault = "Impressora padrão (default) não encontrada.";

using test::NameErrorOf;
using test::PrintErrorOf;

class RawPrintingTest : public ::testing::Test {
protected:
    // Prints one document made of `pieces` on `queue` and returns what the queue received.
    CupsFixture::StoredJob PrintPieces(const std::string& queue, const std::vector<std::string>& pieces,
                                       const std::string& title = "impressao do KRN") {
        printing.StartRAWDocument(title);
        for (const auto& piece : pieces)
            printing.WriteRAWData(piece);
        printing.EndRAWDocument();
        return cups.WaitForJob(queue, printing.JobId());
    }

    CupsFixture cups;
    RAWPrinting printing;
};

// --- default printer ---------------------------------------------------------------------------

struct DefaultCase {
    const char* label;
    std::vector<std::string> queues;
    std::string serverDefault; // "" leaves the scheduler without a default
    std::string userDefault;   // "" leaves the user without one
    std::string expected;      // "" when no default is expected
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
    *os << c.label;
}

class DefaultPrinterTest : public RawPrintingTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultPrinterTest, NameAndEmptyOpenFollowTheDefault) {
    const DefaultCase& c = GetParam();
    for (const auto& q : c.queues)
        cups.AddRawQueue(q);
    if (!c.serverDefault.empty()) cups.SetDefault(c.serverDefault);
    if (!c.userDefault.empty()) cups.SetUserDefault(c.userDefault);

    if (c.expected.empty()) {
        EXPECT_EQ(NameErrorOf([&] { printing.GetDefaultPrinterName(); }), kNoDefault);
        EXPECT_EQ(NameErrorOf([&] { printing.OpenRAWPrinter(""); }), kNoDefault);
        EXPECT_FALSE(printing.IsOpen());
    } else {
        EXPECT_EQ(printing.GetDefaultPrinterName(), c.expected);
        EXPECT_TRUE(printing.OpenRAWPrinter(""));
        EXPECT_TRUE(printing.IsOpen());
        EXPECT_EQ(printing.PrinterName(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultPrinterTest,
    ::testing::Values(DefaultCase{"NoQueues", {}, "", "", ""},
                      DefaultCase{"QueuesButNoDefault", {"Alfa", "Beta"}, "", "", ""},
                      DefaultCase{"SchedulerDefault", {"Alfa", "Beta"}, "Beta", "", "Beta"},
                      DefaultCase{"UserDefaultOutranksScheduler", {"Alfa", "Beta"}, "Beta", "Alfa", "Alfa"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- opening a printer the scheduler does not have ----------------------------------------------

TEST_F(RawPrintingTest, OpeningAnUnknownPrinterNamesItAndLeavesThePrinterClosed) {
    cups.AddRawQueue("Balcao");
    const std::vector<std::string> names = {
        "Fantasma",
        "Impressão",           // UTF-8 in the name and in the message
        "Balcao Fiscal",       // a space cannot be part of a queue name
        "../admin",            // must not turn into another request path
        "Balcao?x=1",          // nor carry a query
        std::string(200, 'A'), // longer than any queue name
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
        const std::string expected = "A impressora \"" + name + "\" não está disponível.";
        EXPECT_EQ(NameErrorOf([&] { printing.OpenRAWPrinter(name); }), expected);
        EXPECT_FALSE(printing.IsOpen());
        EXPECT_EQ(PrintErrorOf([&] { printing.StartRAWDocument("x"); }), kPrintFailed);
    }
}

// --- bytes reach the queue unchanged ------------------------------------------------------------

struct DocumentCase {
    const char* label;
    std::vector<std::string> pieces; // each written with one WriteRAWData
    std::string expected;
};

std::string AllNonZeroBytes() {
    std::string s;
    for (int b = 1; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    return s;
}

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    return s;
}

// 100 KB cut into pieces of uneven size, single bytes included.
DocumentCase LargeDocument() {
    DocumentCase c{"HundredKilobytesInUnevenPieces", {}, Pattern(100 * 1024)};
    for (size_t at = 0, n = 1; at < c.expected.size(); at += n, n = n % 4093 + 997)
        c.pieces.push_back(c.expected.substr(at, n));
    return c;
}

std::vector<DocumentCase> DocumentCases() {
    using namespace std::string_literals;
    return {
        {"EveryNonZeroByte", {AllNonZeroBytes()}, AllNonZeroBytes()},
        {"EscapeSequencesAndLineEnds",
         {"\x1B@", "\x1B!\x08Titulo\r\n", "linha 2\r\n\x0C"},
         "\x1B@\x1B!\x08Titulo\r\nlinha 2\r\n\x0C"},
        {"StopsAtTheFirstZero", {"abc\0def"s, "ghi"}, "abcghi"},
        {"EmptyWritesDoNotEndTheDocument", {"abc", "", "\0zzz"s, "def", ""}, "abcdef"},
        {"SingleBytes", {"\xFF", "\x80", "\x01"}, "\xFF\x80\x01"},
        LargeDocument(),
    };
}

void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.label;
}

class DocumentBytesTest : public RawPrintingTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DocumentBytesTest, ArriveByteForByteInOneJob) {
    const DocumentCase& c = GetParam();
    cups.AddRawQueue("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));

    const auto job = PrintPieces("Balcao", c.pieces);

    EXPECT_EQ(job.data.size(), c.expected.size());
    EXPECT_TRUE(job.data == c.expected) << "bytes differ";
    EXPECT_EQ(job.title, "impressao do KRN");
    EXPECT_EQ(cups.StoredJobs("Balcao"),
              std::vector<std::string>{"job-" + std::to_string(printing.JobId()) + ".bin"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentBytesTest, ::testing::ValuesIn(DocumentCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// --- documents in a row, close and reopen -------------------------------------------------------

TEST_F(RawPrintingTest, ConsecutiveDocumentsArriveSeparately) {
    cups.AddRawQueue("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));

    const auto first = PrintPieces("Balcao", {"primeiro\r\n"}, "impressao do KRN");
    const int firstId = printing.JobId();
    const auto second = PrintPieces("Balcao", {"segundo\r\n"}, "printscreen - KRN");

    EXPECT_NE(printing.JobId(), firstId);
    EXPECT_EQ(first.data, "primeiro\r\n");
    EXPECT_EQ(first.title, "impressao do KRN");
    EXPECT_EQ(second.data, "segundo\r\n");
    EXPECT_EQ(second.title, "printscreen - KRN");
}

TEST_F(RawPrintingTest, DocumentsGoToTheOpenedQueue) {
    cups.AddRawQueue("Balcao");
    cups.AddRawQueue("Caixa");
    ASSERT_TRUE(printing.OpenRAWPrinter("Caixa"));

    EXPECT_EQ(PrintPieces("Caixa", {"para o caixa"}).data, "para o caixa");
    EXPECT_TRUE(cups.StoredJobs("Balcao").empty());
}

TEST_F(RawPrintingTest, CloseThenReopenPrintsAgain) {
    cups.AddRawQueue("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
    EXPECT_EQ(PrintPieces("Balcao", {"antes"}).data, "antes");

    printing.CloseRAWPrinter();
    EXPECT_FALSE(printing.IsOpen());
    EXPECT_EQ(printing.PrinterName(), "Balcao");
    EXPECT_EQ(PrintErrorOf([&] { printing.StartRAWDocument("x"); }), kPrintFailed);

    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
    EXPECT_EQ(PrintPieces("Balcao", {"depois"}).data, "depois");
}

// Closing with a document still open sends what was written rather than dropping it.
TEST_F(RawPrintingTest, ClosingWithAnOpenDocumentPrintsWhatWasWritten) {
    cups.AddRawQueue("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
    printing.StartRAWDocument("impressao do KRN");
    printing.WriteRAWData("meio documento");

    printing.CloseRAWPrinter();

    EXPECT_FALSE(printing.IsDocumentOpen());
    EXPECT_EQ(cups.WaitForJob("Balcao", printing.JobId()).data, "meio documento");
    EXPECT_EQ(PrintErrorOf([&] { printing.WriteRAWData("mais"); }), kPrintFailed);
}

// --- document operations out of turn -----------------------------------------------------------

TEST_F(RawPrintingTest, DocumentOperationsOutOfTurnFail) {
    cups.AddRawQueue("Balcao");
    struct Step {
        const char* label;
        std::function<void(RAWPrinting&)> prepare;
        std::function<void(RAWPrinting&)> act;
    };
    const auto open = [](RAWPrinting& p) { p.OpenRAWPrinter("Balcao"); };
    const auto openAndClose = [](RAWPrinting& p) {
        p.OpenRAWPrinter("Balcao");
        p.CloseRAWPrinter();
    };
    const std::vector<Step> steps = {
        {"start, never opened", [](RAWPrinting&) {}, [](RAWPrinting& p) { p.StartRAWDocument("d"); }},
        {"write, never opened", [](RAWPrinting&) {}, [](RAWPrinting& p) { p.WriteRAWData("x"); }},
        {"empty write, never opened", [](RAWPrinting&) {}, [](RAWPrinting& p) { p.WriteRAWData(""); }},
        {"end, never opened", [](RAWPrinting&) {}, [](RAWPrinting& p) { p.EndRAWDocument(); }},
        {"start after close", openAndClose, [](RAWPrinting& p) { p.StartRAWDocument("d"); }},
        {"write without a document", open, [](RAWPrinting& p) { p.WriteRAWData("x"); }},
        {"end without a document", open, [](RAWPrinting& p) { p.EndRAWDocument(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        RAWPrinting p;
        step.prepare(p);
        EXPECT_EQ(PrintErrorOf([&] { step.act(p); }), kPrintFailed);
        EXPECT_FALSE(p.IsDocumentOpen());
    }
    EXPECT_TRUE(cups.StoredJobs("Balcao").empty());
}

TEST_F(RawPrintingTest, SecondStartFailsAndLeavesTheOpenDocumentIntact) {
    cups.AddRawQueue("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
    printing.StartRAWDocument("impressao do KRN");
    printing.WriteRAWData("um ");
    const int jobId = printing.JobId();

    EXPECT_EQ(PrintErrorOf([&] { printing.StartRAWDocument("printscreen - KRN"); }), kPrintFailed);
    EXPECT_EQ(printing.JobId(), jobId);

    printing.WriteRAWData("dois");
    printing.EndRAWDocument();
    EXPECT_EQ(cups.WaitForJob("Balcao", jobId).data, "um dois");
}

// --- the spooler going away ---------------------------------------------------------------------

TEST_F(RawPrintingTest, QueueRemovedAfterOpenFailsTheNextDocument) {
    cups.AddRawQueue("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
    cups.DeleteQueue("Balcao");

    EXPECT_EQ(PrintErrorOf([&] { printing.StartRAWDocument("impressao do KRN"); }), kPrintFailed);
    EXPECT_FALSE(printing.IsDocumentOpen());
}

TEST_F(RawPrintingTest, SchedulerGoneFailsEveryOperationWithItsOwnText) {
    cups.AddRawQueue("Balcao");
    cups.SetDefault("Balcao");
    ASSERT_TRUE(printing.OpenRAWPrinter("Balcao"));
    printing.StartRAWDocument("impressao do KRN");
    printing.WriteRAWData("antes");

    cups.Stop();

    // The write may still fit in the socket buffer (no error yet); the end must notice.
    const std::string writeError = PrintErrorOf([&] { printing.WriteRAWData("depois"); });
    EXPECT_TRUE(writeError.empty() || writeError == kPrintFailed) << writeError;
    EXPECT_EQ(PrintErrorOf([&] { printing.EndRAWDocument(); }), kPrintFailed);
    EXPECT_FALSE(printing.IsDocumentOpen());
    EXPECT_EQ(PrintErrorOf([&] { printing.StartRAWDocument("x"); }), kPrintFailed);
    EXPECT_EQ(NameErrorOf([&] { printing.GetDefaultPrinterName(); }), kNoDefault);
    EXPECT_EQ(NameErrorOf([&] { printing.OpenRAWPrinter("Balcao"); }),
              "A impressora \"Balcao\" não está disponível.");
    EXPECT_TRUE(printing.GetPrinterList().empty());
}

// --- printer list --------------------------------------------------------------------------------

TEST_F(RawPrintingTest, PrinterListNamesEveryQueue) {
    EXPECT_TRUE(printing.GetPrinterList().empty());

    for (const char* q : {"Caixa", "Balcao", "Estoque"})
        cups.AddRawQueue(q);
    auto names = printing.GetPrinterList();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Balcao", "Caixa", "Estoque"}));

    cups.DeleteQueue("Caixa");
    names = printing.GetPrinterList();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Balcao", "Estoque"}));
}

} // namespace
} // namespace vaz
