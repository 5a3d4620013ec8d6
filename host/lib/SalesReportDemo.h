// The demo's formatted report (menu entry 6): a submenu to preview or print the sales report, and
// the host's side of sending its two files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaz::host {

struct OutgoingRecord;

// Screen records and transfer frames for one terminal. Not thread-safe: one session owns it.
class SalesReportDemo {
public:
    // The host's names of the two files, as the command names them and the terminal asks for them.
    static constexpr const char* kDefinitionName = "VENDAS.RRL";
    static constexpr const char* kDataName = "VENDAS.DAT";
    // The report's size: rows, and rows per region (each region is a group with its total).
    static constexpr int kRows = 120;
    static constexpr int kRowsPerRegion = 20;

    SalesReportDemo();

    // The submenu's screen (the data of a screen record), with a message on its last line.
    std::string Open(const std::string& message = {});
    // True while the submenu is up (its replies come here).
    bool Active() const { return active_; }
    // A reply while the submenu is up. leave is set when the user goes back to the main menu.
    std::vector<OutgoingRecord> Answer(std::string_view reply, bool& leave);
    // A transfer frame from the terminal (kinds 4, 5, 6, 7, 21): the frames to send back.
    std::vector<OutgoingRecord> OnTransferFrame(uint8_t kind, std::string_view payload);

    // The command 6 record that asks for the report: output letter, dialog letter, sizes, names.
    std::string Command(char output, char dialog) const;

private:
    std::vector<OutgoingRecord> Choose(char option);
    std::vector<OutgoingRecord> NextBlock();
    std::vector<OutgoingRecord> Status(std::string_view status);

    bool active_ = false;
    std::string definition_;
    std::string data_;
    const std::string* sending_ = nullptr; // the file being sent, nullptr between files
    size_t offset_ = 0;
    int filesAsked_ = 0;    // files the terminal asked for in this command
    int statusesSeen_ = 0;  // statuses the terminal sent in this command
    bool running_ = false;  // a command 6 went and its statuses are awaited
    std::string chosen_;    // what the user chose, for the closing message
};

} // namespace vaz::host
