// The link's part of the terminal state: connection parameters and the flags shared with the receive thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace vaz {

// The connection: parameters read at each connect and the flags shared with the receive thread.
struct LinkState {
    std::string HostName;
    int PortNumber = 0;
    std::string IdentText;         // at most 40 characters
    std::string PrinterName;
    std::string CopyLetter;        // empty or one character
    uint8_t TransmitKeyEsc = 0;    // 27 when ESC transmits
    uint8_t TransmitKeyPlus = 0;   // 43 when '+' transmits
    bool UseTls = false;           // TLS around the frames
    std::string TlsCaFile;         // UTF-8 path of an extra CA file, resolved; empty: none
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

// The text of status panel 3 for the numbers the host assigned.
std::string NumbersPanelText(const std::string& terminal, const std::string& printer);

} // namespace vaz
