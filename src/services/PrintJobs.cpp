// Host print jobs and the screen copy on the terminal's printer: one spool document per burst.
#include "services/PrintJobs.h"

#include "base/FrontEnd.h"
#include "base/TimerService.h"
#include "link/Transmitter.h"
#include "services/RAWPrinting.h"

namespace vaz {

PrintJobs::PrintJobs(PrintParts state, FrontEnd& frontEnd, RAWPrinting& printer, Transmitter& transmitter,
                     TimerService& timers, std::chrono::milliseconds printIdle)
    : state_(state), frontEnd_(frontEnd), printer_(printer), transmitter_(transmitter), timers_(timers),
      printIdle_(printIdle) {}

void PrintJobs::PrintRecord(const uint8_t* data) {
    timers_.StopTimer(TimerId::Timer1);
    if (!DocumentOpen()) {
        printer_.StartRAWDocument(kHostDocumentName);
        state_.print.PrintDocOpen = 1;
    }
    // The record lies in its zero-filled buffer, so the data ends at a zero byte. A record with
    // no data still opens (or keeps) the document and is acknowledged.
    Write(data ? std::string_view(reinterpret_cast<const char*>(data)) : std::string_view());
    timers_.StartTimer(TimerId::Timer1, printIdle_);
    Acknowledge();
}

void PrintJobs::Timer1Timer() {
    timers_.StopTimer(TimerId::Timer1);
    if (!DocumentOpen()) return;
    try {
        printer_.EndRAWDocument();
    } catch (const ERAWPrintError&) {
        DocumentOpen(); // a document whose end failed is gone: the next record starts another
        throw;
    }
    state_.print.PrintDocOpen = 0;
}

void PrintJobs::PrintscreenClick() {
    if (DocumentOpen()) {
        frontEnd_.ShowBox(BoxKind::Error, kPrinterBusy);
        return;
    }
    const PageImage image = BuildPageImage(state_.screen);
    printer_.StartRAWDocument(kScreenDocumentName);
    Write(std::string_view(reinterpret_cast<const char*>(image.data()), kPageImageLength));
    printer_.EndRAWDocument();
}

PageImage PrintJobs::BuildPageImage(const ScreenModel& screen) {
    PageImage image{};
    size_t at = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const uint8_t c = screen.TextPlane[CellIndex(row, column)];
            image[at++] = c == 0 ? ' ' : c;
        }
        image[at++] = 0x0A; // line feed first, then carriage return
        image[at++] = 0x0D;
    }
    image[at++] = 0x0A;
    image[at++] = 0x0D;
    return image;
}

// Keeps PrintDocOpen in step with the spooler layer (see the class comment) and answers it.
bool PrintJobs::DocumentOpen() {
    if (state_.print.PrintDocOpen && !printer_.IsDocumentOpen()) state_.print.PrintDocOpen = 0;
    return state_.print.PrintDocOpen != 0;
}

void PrintJobs::Write(std::string_view bytes) {
    try {
        printer_.WriteRAWData(bytes);
    } catch (const ERAWPrintError&) {
        AbandonDocument();
        throw;
    }
}

// The write's own error is the one the user sees; the end's, if any, adds nothing to it.
void PrintJobs::AbandonDocument() {
    try {
        printer_.EndRAWDocument();
    } catch (const ERAWPrintError&) {
    }
    DocumentOpen();
}

void PrintJobs::Acknowledge() {
    transmitter_.Transmite(1, state_.link.PrinterNumber(), nullptr, 0);
}

} // namespace vaz
