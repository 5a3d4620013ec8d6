// Host print jobs and PrintScreen against a private CUPS scheduler, with Timer1 fired by hand.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/Connection.h"
#include "link/ConnectionView.h"
#include "link/FrameCodec.h"
#include "link/InboundQueue.h"
#include "base/MemoryStream.h"
#include "terminal/Terminal.h"
#include "terminal/StateParts.h"
#include "base/TimerService.h"
#include "link/Transmitter.h"
#include "screen/RecordDispatcher.h"
#include "services/PrintJobs.h"
#include "services/RAWPrinting.h"
#include "support/CupsFixture.h"
#include "support/PrintErrors.h"
#include "support/RecordingFrontEnd.h"

namespace vaz {
namespace {

using namespace std::string_literals;
using test::PrintErrorOf;
using test::CupsFixture;
using test::RecordingFrontEnd;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPrintFailed = "Erro ao imprimir o documento.";
constexpr const char* kQueue = "Balcao";
constexpr const char* kPrinterNumber = "042";
constexpr std::chrono::milliseconds kIdle{40}; // never waited for: Timer1 is fired by hand

// Timers that only remember whether they run and with which interval.
class ManualTimers : public TimerService {
public:
    void StartTimer(TimerId id, std::chrono::milliseconds interval) override {
        running_[id] = true;
        intervals_[id] = interval;
    }
    void StopTimer(TimerId id) override { running_[id] = false; }
    bool Running(TimerId id) const {
        auto it = running_.find(id);
        return it != running_.end() && it->second;
    }
    std::chrono::milliseconds Interval(TimerId id) const { return intervals_.at(id); }

private:
    std::map<TimerId, bool> running_;
    std::map<TimerId, std::chrono::milliseconds> intervals_;
};

// A host record as the drain hands it over: kind 1, the tag, the data, zeros behind.
std::unique_ptr<RecordBuffer> MakeRecord(const std::string& tag, const std::string& data) {
    auto record = std::make_unique<RecordBuffer>();
    if (4 + data.size() >= record->size())
        throw std::length_error("the record would not end with a zero byte");
    record->fill(0);
    (*record)[0] = 1;
    std::copy(tag.begin(), tag.end(), record->begin() + 1);
    std::copy(data.begin(), data.end(), record->begin() + 4);
    return record;
}

// The acknowledgement of a print record: kind 1, length 3, the PrinterNumber (too short to be
// compressed).
const Bytes kAck = {0x01, 0x00, 0x03, '0', '4', '2'};

std::vector<Bytes> Acks(size_t n) {
    return std::vector<Bytes>(n, kAck);
}

std::string AllNonZeroBytes() {
    std::string s;
    for (int b = 1; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    return s;
}

std::string Pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(1 + (i * 7 + seed) % 255);
    return s;
}

// The print jobs with their real spooler layer and transmitter, on a raw queue of their own.
class PrintJobsTest : public ::testing::Test {
protected:
    PrintJobsTest() {
        cups.AddRawQueue(kQueue);
        state->link.SetNumbers("007", kPrinterNumber);
        state->link.LinkUp = true;
        tx.SetStream(&stream);
        printer.OpenRAWPrinter(kQueue);
    }

    void Receive(const std::string& data) {
        auto record = MakeRecord(kPrinterNumber, data);
        jobs.PrintRecord(record->data() + 4);
    }

    // Timer1 fires only while it runs, as a real timer would.
    void FireTimer1() {
        ASSERT_TRUE(timers.Running(TimerId::Timer1));
        jobs.Timer1Timer();
    }

    std::string LastJobFile() const { return "job-" + std::to_string(printer.JobId()) + ".bin"; }

    CupsFixture cups;
    std::unique_ptr<TerminalState> state = std::make_unique<TerminalState>();
    RecordingFrontEnd fe;
    RAWPrinting printer;
    MemoryStream stream;
    int disconnects = 0;
    Transmitter tx{fe, state->link.LinkUp, [this] { ++disconnects; }};
    ManualTimers timers;
    PrintJobs jobs{PrintPartsOf(*state), fe, printer, tx, timers, kIdle};
};

// --- a burst of records is one document ---------------------------------------------------------

struct BurstCase {
    const char* label;
    std::vector<std::string> records; // the data of each record, as it lies in the record buffer
    std::string printed;
};

void PrintTo(const BurstCase& c, std::ostream* os) {
    *os << c.label;
}

class BurstTest : public PrintJobsTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(BurstTest, IsOneJobAckedRecordByRecordAndEndedByTimer1) {
    const BurstCase& c = GetParam();
    for (const auto& data : c.records)
        Receive(data);

    EXPECT_EQ(stream.Writes(), Acks(c.records.size()));
    EXPECT_TRUE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(timers.Interval(TimerId::Timer1), kIdle);
    EXPECT_EQ(state->print.PrintDocOpen, 1);
    EXPECT_TRUE(cups.StoredJobs(kQueue).empty()) << "the document ended before its idle time";

    FireTimer1();

    EXPECT_FALSE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(state->print.PrintDocOpen, 0);
    const auto job = cups.WaitForJob(kQueue, printer.JobId());
    EXPECT_EQ(job.title, kHostDocumentName);
    EXPECT_EQ(job.data.size(), c.printed.size());
    EXPECT_TRUE(job.data == c.printed) << "bytes differ";
    EXPECT_EQ(cups.StoredJobs(kQueue), std::vector<std::string>{LastJobFile()});
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_EQ(disconnects, 0);
}

const size_t kLargestData = kMaxRecordPayload - 3; // the payload less the tag

INSTANTIATE_TEST_SUITE_P(
    Cases, BurstTest,
    ::testing::Values(BurstCase{"PrinterCodesPassUnchanged",
                                {"\x1B@\x1B!\x08Titulo\r\n", "linha 2\r\n", "\x0C"},
                                "\x1B@\x1B!\x08Titulo\r\nlinha 2\r\n\x0C"},
                      BurstCase{"DataEndsAtTheFirstZero", {"abc\0def"s, "ghi"}, "abcghi"},
                      BurstCase{"RecordWithoutDataStartsTheDocument", {"", "abc"}, "abc"},
                      BurstCase{"RecordWithoutDataKeepsItOpen", {"um ", "", "dois"}, "um dois"},
                      BurstCase{"EveryNonZeroByte", {AllNonZeroBytes()}, AllNonZeroBytes()},
                      BurstCase{"LargestRecords",
                                {Pattern(kLargestData, 1), Pattern(kLargestData, 2)},
                                Pattern(kLargestData, 1) + Pattern(kLargestData, 2)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PrintJobsTest, RecordsAfterTheIdleEndStartASecondDocument) {
    Receive("primeiro");
    FireTimer1();
    const int firstId = printer.JobId();
    Receive("segundo");
    Receive(" bloco");
    FireTimer1();

    ASSERT_NE(printer.JobId(), firstId);
    EXPECT_EQ(cups.WaitForJob(kQueue, firstId).data, "primeiro");
    const auto second = cups.WaitForJob(kQueue, printer.JobId());
    EXPECT_EQ(second.data, "segundo bloco");
    EXPECT_EQ(second.title, kHostDocumentName);
    EXPECT_EQ(stream.Writes(), Acks(3));
}

TEST_F(PrintJobsTest, Timer1WithoutADocumentDoesNothing) {
    timers.StartTimer(TimerId::Timer1, kIdle);
    jobs.Timer1Timer();

    EXPECT_EQ(state->print.PrintDocOpen, 0);
    EXPECT_FALSE(printer.IsDocumentOpen());
    EXPECT_TRUE(stream.Writes().empty());
    EXPECT_TRUE(cups.StoredJobs(kQueue).empty());
}

// --- printer errors -----------------------------------------------------------------------------

struct ErrorCase {
    const char* label;
    std::function<void(CupsFixture&, RAWPrinting&)> breakPrinter;
    bool printscreen;     // the failing action: PrintScreen, otherwise a print record
    bool timer1RunsAfter; // Timer1 runs beforehand; a record stops it, PrintScreen leaves it
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.label;
}

class PrinterErrorTest : public PrintJobsTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PrinterErrorTest, RaisesTheErrorSendsNothingAndLeavesNoDocument) {
    const ErrorCase& c = GetParam();
    c.breakPrinter(cups, printer);
    timers.StartTimer(TimerId::Timer1, kIdle);

    const std::string error = PrintErrorOf([&] {
        if (c.printscreen)
            jobs.PrintscreenClick();
        else
            Receive("nunca impresso");
    });

    EXPECT_EQ(error, kPrintFailed);
    EXPECT_TRUE(stream.Writes().empty()) << "a failed print record must not be acknowledged";
    EXPECT_EQ(timers.Running(TimerId::Timer1), c.timer1RunsAfter);
    EXPECT_EQ(state->print.PrintDocOpen, 0);
    EXPECT_FALSE(printer.IsDocumentOpen());
    EXPECT_TRUE(fe.boxes.empty());
}

const auto kNoPrinter = [](CupsFixture&, RAWPrinting& p) { p.CloseRAWPrinter(); };
const auto kQueueRemoved = [](CupsFixture& cups, RAWPrinting&) { cups.DeleteQueue(kQueue); };

INSTANTIATE_TEST_SUITE_P(Cases, PrinterErrorTest,
                         ::testing::Values(ErrorCase{"RecordWithoutPrinter", kNoPrinter, false, false},
                                           ErrorCase{"RecordAfterQueueRemoved", kQueueRemoved, false, false},
                                           ErrorCase{"PrintscreenWithoutPrinter", kNoPrinter, true, true},
                                           ErrorCase{"PrintscreenAfterQueueRemoved", kQueueRemoved, true,
                                                     true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The spooler gone in the middle of a document: the record whose write fails is not acknowledged,
// Timer1 stays stopped, and the broken document does not stay behind to fail every later record.
TEST_F(PrintJobsTest, WriteFailingMidDocumentAbandonsTheDocument) {
    Receive("antes");
    cups.Stop();

    // libcups buffers small writes, so a write may still succeed; full records overflow its
    // buffer within a few records.
    std::string error;
    size_t acked = 1;
    for (int i = 0; i < 8 && error.empty(); ++i) {
        error = PrintErrorOf([&] { Receive(Pattern(kLargestData, i)); });
        if (error.empty()) ++acked;
    }

    EXPECT_EQ(error, kPrintFailed);
    EXPECT_EQ(stream.Writes(), Acks(acked));
    EXPECT_FALSE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(state->print.PrintDocOpen, 0);
    EXPECT_FALSE(printer.IsDocumentOpen());
}

// A document whose end failed is gone from the spooler layer; the next record must start a new
// one rather than write into nothing.
TEST_F(PrintJobsTest, FailedEndLetsTheNextRecordStartANewDocument) {
    Receive("perdido");
    cups.DeleteQueue(kQueue);
    const std::string endError = PrintErrorOf([&] { FireTimer1(); });
    ASSERT_EQ(endError, kPrintFailed) << cups.ErrorLog();
    cups.AddRawQueue(kQueue);

    Receive("depois");
    FireTimer1();

    EXPECT_EQ(cups.WaitForJob(kQueue, printer.JobId()).data, "depois");
    EXPECT_EQ(stream.Writes(), Acks(2));
}

// --- PrintScreen --------------------------------------------------------------------------------

struct ScreenCase {
    const char* label;
    std::vector<std::pair<int, std::string>> text; // cell index and the bytes placed from there
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.label;
}

// The page the printer must receive, built row by row from the same placements.
std::string ExpectedPage(const ScreenCase& c) {
    std::string cells(kCells, ' ');
    for (const auto& [at, bytes] : c.text)
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != '\0') cells[at + i] = bytes[i];
    std::string page;
    for (int row = 0; row < kRows; ++row)
        page += cells.substr(row * kColumns, kColumns) + "\n\r";
    return page + "\n\r";
}

class PrintscreenTest : public PrintJobsTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PrintscreenTest, PrintsThePageImageAsItsOwnDocument) {
    const ScreenCase& c = GetParam();
    for (const auto& [at, bytes] : c.text)
        std::copy(bytes.begin(), bytes.end(), state->screen.TextPlane.begin() + at);
    // The colour planes are no part of the copy.
    state->screen.ForePlane.fill('3');
    state->screen.BackPlane.fill('\0');

    jobs.PrintscreenClick();

    const auto job = cups.WaitForJob(kQueue, printer.JobId());
    const std::string expected = ExpectedPage(c);
    ASSERT_EQ(expected.size(), 1970u);
    EXPECT_EQ(job.title, kScreenDocumentName);
    EXPECT_EQ(job.data.size(), expected.size());
    EXPECT_TRUE(job.data == expected) << "page differs:\n" << job.data;
    EXPECT_FALSE(printer.IsDocumentOpen());
    EXPECT_FALSE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(state->print.PrintDocOpen, 0);
    EXPECT_TRUE(stream.Writes().empty());
    EXPECT_TRUE(fe.boxes.empty());

    const PageImage image = PrintJobs::BuildPageImage(state->screen);
    EXPECT_TRUE(std::string(image.begin(), image.begin() + kPageImageLength) == expected);
    EXPECT_TRUE(std::all_of(image.begin() + kPageImageLength, image.end(), [](uint8_t b) { return b == 0; }))
        << "the image must be zero-terminated and zero-filled behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintscreenTest,
                         ::testing::Values(ScreenCase{"EmptyScreen", {}},
                                           ScreenCase{"TextCorners",
                                                      {{0, "Cliente:"},
                                                       {CellIndex(0, 79), "|"},
                                                       {CellIndex(23, 0), "F1"},
                                                       {CellIndex(23, 78), "<Z"}}},
                                           ScreenCase{"HighBytesAndEmptyCellsBetween",
                                                      {{CellIndex(5, 10), "\x80\xE9\xFF\0\0x"s},
                                                       {CellIndex(12, 40), "\x1B\x0C"}}},
                                           ScreenCase{"FullScreen", {{0, Pattern(kCells, 5)}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PrintJobsTest, PrintscreenWhileAHostDocumentIsOpenIsRefused) {
    state->screen.TextPlane.fill('S');
    Receive("documento do host");

    jobs.PrintscreenClick();

    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(fe.boxes[0].text, kPrinterBusy);
    EXPECT_TRUE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(state->print.PrintDocOpen, 1);

    // The host document goes on and ends untouched; once it has, PrintScreen prints again.
    Receive(" continua");
    FireTimer1();
    EXPECT_EQ(cups.WaitForJob(kQueue, printer.JobId()).data, "documento do host continua");
    EXPECT_EQ(cups.StoredJobs(kQueue).size(), 1u);

    jobs.PrintscreenClick();
    const auto screen = cups.WaitForJob(kQueue, printer.JobId());
    EXPECT_EQ(screen.title, kScreenDocumentName);
    EXPECT_EQ(screen.data.substr(0, kColumns + 2), std::string(kColumns, 'S') + "\n\r");
    EXPECT_EQ(fe.boxes.size(), 1u);
}

// --- the assembled terminal: dispatcher, Timer1 and the disconnect -------------------------------

class TerminalPrintTest : public ::testing::Test {
protected:
    TerminalPrintTest() {
        cups.AddRawQueue(kQueue);
        state->link.SetNumbers("007", kPrinterNumber);
        state->link.LinkUp = true;
        terminal.Sender().SetStream(&stream);
        terminal.Printer().OpenRAWPrinter(kQueue);
    }
    // No connect happens here, so the instance lock's folder is never created.
    static TerminalOptions Options() {
        TerminalOptions o;
        o.timing.PrintIdle = kIdle;
        o.lockDir = (std::filesystem::temp_directory_path() / "vaz-print-jobs-test").string();
        return o;
    }

    void Dispatch(const std::string& tag, const std::string& data) {
        auto record = MakeRecord(tag, data);
        terminal.Dispatcher().TrataRegistro(record->data());
    }

    CupsFixture cups;
    std::unique_ptr<TerminalState> state = std::make_unique<TerminalState>();
    RecordingFrontEnd fe;
    NullConnectionView view;
    ManualTimers timers;
    MemoryStream stream;
    Terminal terminal{*state, fe, view, timers, Options()};
};

TEST_F(TerminalPrintTest, RecordsTaggedWithThePrinterNumberPrintUntilTimer1) {
    Dispatch(kPrinterNumber, "linha 1\r\n");
    Dispatch("043", "tela"); // another tag is screen data, not print data
    Dispatch(kPrinterNumber, "linha 2\r\n");

    EXPECT_EQ(stream.Writes(), Acks(2));
    ASSERT_TRUE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(timers.Interval(TimerId::Timer1), terminal.Times().PrintIdle);

    terminal.OnTimer(TimerId::Timer1);

    EXPECT_EQ(state->print.PrintDocOpen, 0);
    const auto job = cups.WaitForJob(kQueue, terminal.Printer().JobId());
    EXPECT_EQ(job.data, "linha 1\r\nlinha 2\r\n");
    EXPECT_EQ(job.title, kHostDocumentName);
}

// A disconnect with a document open closes the printer (what was written is printed), stops
// Timer1 and clears PrintDocOpen, so after the next connect a record starts a new document.
TEST_F(TerminalPrintTest, DisconnectWithAnOpenDocument) {
    Dispatch(kPrinterNumber, "meio documento");
    const int firstId = terminal.Printer().JobId();

    terminal.Link().TcpSockDisconnected(false);

    EXPECT_FALSE(timers.Running(TimerId::Timer1));
    EXPECT_EQ(state->print.PrintDocOpen, 0);
    EXPECT_FALSE(terminal.Printer().IsOpen());
    EXPECT_EQ(cups.WaitForJob(kQueue, firstId).data, "meio documento");

    // The next connect opens the printer again.
    terminal.Printer().OpenRAWPrinter(kQueue);
    terminal.Sender().SetStream(&stream);
    Dispatch(kPrinterNumber, "nova conexao");
    terminal.OnTimer(TimerId::Timer1);

    ASSERT_NE(terminal.Printer().JobId(), firstId);
    EXPECT_EQ(cups.WaitForJob(kQueue, terminal.Printer().JobId()).data, "nova conexao");
    EXPECT_EQ(stream.Writes(), Acks(2));
}

} // namespace
} // namespace vaz
