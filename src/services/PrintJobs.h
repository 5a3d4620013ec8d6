// Host print jobs and the screen copy on the terminal's printer: one spool document per burst.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/LinkState.h"
#include "screen/ScreenModel.h"
#include "services/ServiceState.h"

namespace vaz {

class FrontEnd;
class RAWPrinting;
class TimerService;
class Transmitter;

inline constexpr const char* kHostDocumentName = "impressao do KRN";
inline constexpr const char* kScreenDocumentName = "printscreen - KRN";
inline constexpr const char* kPrinterBusy = "Impressora ocupada !!!";

// The screen copy: 24 rows of 80 characters, each row followed by LF CR, then one more LF CR.
inline constexpr size_t kPageImageLength = kRows * (kColumns + 2) + 2; // 1970
inline constexpr size_t kPageImageSize = 2000;                         // zero-filled behind the text
using PageImage = std::array<uint8_t, kPageImageSize>;

// The main form's printing: the print branch of the dispatcher, the idle timer Timer1 and the
// PrintScreen command. Main thread only.
//
// Consecutive host print records go into one raw document, ended when Timer1 fires PrintIdle
// after the last of them. PrintDocOpen (in the state) says whether that document is open; it
// follows the spooler layer, which drops a document whose end failed and ends one still open
// when the printer is closed, so a stale flag never makes every later print fail.
//
// Printer errors are ERAWPrintError and leave these operations for the general error handler.
// A document whose write failed cannot take more data (the spooler's connection is broken), so
// it is ended at once, as far as the spooler still takes it, and the next record starts anew.
// The parts of the terminal state printing works on: its own flag, the screen it copies and the
// link's PrinterNumber for the acknowledgement.
struct PrintParts {
    PrintState& print;
    const ScreenModel& screen;
    const LinkState& link;
};

class PrintJobs {
public:
    PrintJobs(PrintParts state, FrontEnd& frontEnd, RAWPrinting& printer, Transmitter& transmitter,
              TimerService& timers, std::chrono::milliseconds printIdle);

    // A host record tagged with the PrinterNumber; data is the record from byte 4, up to its
    // first zero byte. Writes it into the open document (starting one if needed), restarts
    // Timer1 and acknowledges with a frame of kind 1 carrying only the PrinterNumber. On a
    // printer error Timer1 stays stopped and nothing is sent.
    void PrintRecord(const uint8_t* data);

    // Timer1's tick: ends the open host document. The timer stops too; the next print record
    // starts it again, so it does not tick while there is nothing to end.
    void Timer1Timer();

    // Prints the screen's characters as a document of its own, unless a host document is open,
    // which the user is told in an error box.
    void PrintscreenClick();

    // The page image of the screen's character plane; an empty cell prints as a space.
    static PageImage BuildPageImage(const ScreenModel& screen);

private:
    bool DocumentOpen();
    void Write(std::string_view bytes);
    void AbandonDocument();
    void Acknowledge();

    PrintParts state_;
    FrontEnd& frontEnd_;
    RAWPrinting& printer_;
    Transmitter& transmitter_;
    TimerService& timers_;
    std::chrono::milliseconds printIdle_;
};

} // namespace vaz
