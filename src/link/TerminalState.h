// The one state object of the main window, assembled from one sub-structure per owner.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link/ReplyBuffer.h"
#include "screen/ScreenModel.h"

namespace vaz {

// Start-up, command line and the close rule.
struct StartupState {
    std::string ExeDir;            // directory of the program, with the trailing '/'
    uint32_t ScreenColour = 0;     // 0xRRGGBB; black until the profile's CorTela says otherwise
    uint16_t AutoLogin = 0;        // 1 when started with a user and a password
    std::array<char, 17> LoginBuffer{}; // user in 0-7, password in 8-15, blank-padded, zero-terminated
    uint8_t CloseAllowed = 0;      // the main window closes only when this is 1
};

// The connection: parameters read at each connect and the flags shared with the receive thread.
struct LinkState {
    std::string HostName;
    int PortNumber = 0;
    std::string IdentText;         // at most 40 characters
    std::string PrinterName;
    std::string CopyLetter;        // empty or one character
    uint8_t TransmitKeyEsc = 0;    // 27 when ESC transmits
    uint8_t TransmitKeyPlus = 0;   // 43 when '+' transmits
    std::atomic<bool> LinkUp{false};
    bool ConnectTimedOut = false;
    bool DisconnectExpected = false;
    bool PrinterOpen = false;

    // The numbers the host assigns (up to 3 characters each). The printer number is also read by
    // the receive thread for the keep-alive answer, so both are kept behind a lock.
    void SetNumbers(std::string terminal, std::string printer) {
        std::lock_guard<std::mutex> lock(numbersMutex_);
        terminalNumber_ = std::move(terminal);
        printerNumber_ = std::move(printer);
    }
    std::string TerminalNumber() const {
        std::lock_guard<std::mutex> lock(numbersMutex_);
        return terminalNumber_;
    }
    std::string PrinterNumber() const {
        std::lock_guard<std::mutex> lock(numbersMutex_);
        return printerNumber_;
    }

private:
    mutable std::mutex numbersMutex_;
    std::string terminalNumber_;
    std::string printerNumber_;
};

// The single-instance guard held while connected.
struct IdentityState {
    int InstanceSemaphore = -1;    // descriptor of the held lock file, or -1
};

// The record dispatcher's state; it persists across records.
struct DispatchState {
    uint16_t RecordState = 0;
    uint16_t ProgramNumber = 0;
    uint16_t WritePosition = 0;
    std::string HelpLine;          // help text since the last carriage return (code page 1252)
    uint16_t LoginAnswered = 0;
    std::array<char, 4> Tag{};
};

inline constexpr int kProgramCount = 50;
inline constexpr int kProgramSize = 1950;
inline constexpr int kFieldTableSize = 705;
inline constexpr int kStackLevels = 10;

// One saved screen: its field descriptors, its three planes and the field that had the focus.
struct SavedScreen {
    std::array<uint8_t, kFieldTableSize> FieldTable{};
    std::array<uint8_t, kCells> TextPlane{};
    std::array<uint8_t, kCells> ForePlane{};
    std::array<uint8_t, kCells> BackPlane{};
    uint16_t CurrentField = 0;
};

// Screen programs, the descriptors of the last program's fields and the screen stack.
struct ProgramState {
    std::array<std::array<uint8_t, kProgramSize>, kProgramCount> ScreenProgram{}; // programs 1..50 at 0..49
    std::array<uint8_t, kFieldTableSize> FieldTable{};
    std::array<SavedScreen, kStackLevels> ScreenStack{};
    uint16_t StackDepth = 0;
    uint16_t FocusField = 0;
};

inline constexpr uint16_t kNoField = 255;

// Which field covers each cell, and which field has the focus.
struct FieldState {
    std::array<uint16_t, kCells> FieldCellMap;
    uint16_t FieldCount = 0;
    int32_t CurrentField = 0;
    FieldState() { FieldCellMap.fill(kNoField); }
};

struct PrintState {
    uint8_t PrintDocOpen = 0;
};

struct ReportState {
    std::vector<std::string> ReportVarNames;
    std::vector<std::string> ReportVarValues;
};

struct TransferState {
    std::atomic<bool> CancelRequested{false};
};

// The keyboard's flags between one key event and the next.
struct KeyboardState {
    uint16_t FieldTyped = 0; // 1 once a key passed a non-numeric field's filter; cleared on entry
    uint8_t ArrowGuard = 0;  // 1 after a '2' or '8' press, until the next key release
    uint8_t HelpOpen = 0;    // 1 while the help window is open and a key release waits for it
};

// Everything subsystems share, owned by the main window from its creation to its close.
// It is large (the program buffers and the screen stack): allocate it on the heap.
struct TerminalState {
    StartupState startup;
    LinkState link;
    IdentityState identity;
    ReplyBuffer reply;
    ScreenModel screen;
    DispatchState dispatch;
    ProgramState programs;
    FieldState fields;
    PrintState print;
    ReportState reports;
    TransferState transfer;
    KeyboardState keys;
};

} // namespace vaz
