// The sample application one terminal uses: login, menu, an order form and a customer form.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DemoPrograms.h"
#include "DemoScreens.h"
#include "DemoTextReport.h"
#include "FileServicesDemo.h"
#include "SalesReportDemo.h"
#include "ScreenReply.h"

namespace vaz::host {

// A record the application wants sent: screen data behind the terminal's number, or print data
// behind its printer number.
struct OutgoingRecord {
    enum class To { Screen, Printer, Transfer };
    To to = To::Screen;
    std::string data;
    uint8_t kind = 1; // a transfer frame's kind; screen and print records are kind 1
};

// Knows which screen the terminal shows and which screens it has saved, reads each reply against
// that screen's fields, and answers with the next screen. Screen programs are stored in the
// terminal the first time they are needed in a session and run from then on. Not thread-safe:
// one session owns it.
class DemoApplication {
public:
    explicit DemoApplication(ScreenContext context);

    // The first screen of a session: the login, with the prompts the terminal's auto-login answers.
    std::vector<OutgoingRecord> Start();
    // The answer to what the terminal sent behind its number: a screen's fields or a function key.
    std::vector<OutgoingRecord> Answer(std::string_view reply);

    DemoScreen Current() const { return current_; }
    // A transfer frame from the terminal (kinds 4, 5, 6, 7, 21), for the file services.
    std::vector<OutgoingRecord> TransferFrame(uint8_t kind, std::string_view payload);

    // Screens saved under the current one, the last saved last.
    const std::vector<DemoScreen>& Saved() const { return saved_; }

private:
    struct PendingOrder {
        int64_t customer = 0;
        std::string product;
        int64_t quantity = 0;
        int64_t priceCents = 0;
        std::string note;
    };

    std::vector<OutgoingRecord> OnFields(const ScreenReply& reply);
    std::vector<OutgoingRecord> OnFunctionKey(int key);
    std::vector<OutgoingRecord> OnLogin(const ScreenReply& reply);
    std::vector<OutgoingRecord> OnMenu(const ScreenReply& reply);
    std::vector<OutgoingRecord> OnOrder(const ScreenReply& reply);
    std::vector<OutgoingRecord> OnConfirm(const ScreenReply& reply);
    std::vector<OutgoingRecord> OnCustomer(const ScreenReply& reply);
    // Menu entry 4 and the terminal's acknowledgements while the report goes out.
    std::vector<OutgoingRecord> SendReport();
    std::vector<OutgoingRecord> OnReportAnswer(std::string_view reply);

    // Clears the screen stack the terminal holds (every saved screen put back, the last one
    // shown) so that the next screen starts from an empty stack.
    std::string DropSaved();
    // Stores the program unless this session stored it already, sets its help text and runs it.
    std::string Run(DemoScreen screen);
    std::string ShowLogin(const std::string& message);
    std::string ShowMenu(const std::string& message);
    std::string ShowResult(const std::vector<std::string>& lines);
    std::string ShowConfirm();
    std::string OpenHelp();
    std::string CloseHelp();
    std::string RecordOrder();
    // "usuario demo, senha demo": the login a newcomer is told.
    std::string LoginHint() const;
    // A record that only draws: the message line, the fields keeping what was typed.
    static std::vector<OutgoingRecord> Message(const std::string& text);
    static std::string MessageLine(const std::string& text);
    static std::vector<OutgoingRecord> Screen(std::string data);

    ScreenContext context_;
    DemoScreen current_ = DemoScreen::Login;
    std::vector<DemoScreen> saved_;
    std::bitset<64> stored_; // programs stored in the terminal in this session
    PendingOrder order_;
    int ordersRecorded_ = 0;
    DemoTextReport report_;
    bool choosingCustomer_ = false; // the customer grid was sent: the next reply is its choice
    FileServicesDemo files_;
    SalesReportDemo salesReport_;
};

// 1234.50 as "1.234,50": thousands grouped by '.', `decimals` digits after ','.
std::string FormatAmount(int64_t scaled, int decimals);

} // namespace vaz::host
