// The demo's file services: a submenu to send a file to the terminal, fetch one from it, run a
// harmless local command there, and update the terminal's program; and the host's side of the exchanges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DemoScreens.h"
#include "FormField.h"

namespace vaz::host {

struct OutgoingRecord;

// Screen records and transfer frames for one terminal. Not thread-safe: one session owns it.
class FileServicesDemo {
public:
    // The file the "send" entry puts in the terminal's program directory, and its host name.
    static constexpr const char* kSentLocalPath = "krn-demo-recebido.txt";
    static constexpr const char* kSentHostName = "DEMO.TXT";
    // The file the "fetch" entry asks for: the terminal's profile, beside its program.
    static constexpr const char* kFetchedLocalPath = "vazavovu.ini";
    // What the "local command" entry runs: it only touches a file.
    static constexpr const char* kLocalCommand = "touch /tmp/krn-host-comando-local.txt";
    static constexpr const char* kProgramHostName = "VAZAVOVU.EXE";

    // clientProgram: the executable the update entry serves (the client's own, in the demo).
    FileServicesDemo(ScreenContext context, std::string clientProgram);

    // The submenu's screen (the data of a screen record).
    std::string Open(const std::string& message = {});
    // True while the submenu is up (its replies come here).
    bool Active() const { return active_; }
    // A reply while the submenu is up: the records to send. leave is set when the user goes back
    // to the main menu (then nothing is returned: the application shows its menu).
    std::vector<OutgoingRecord> Answer(std::string_view reply, bool& leave);
    // A transfer frame from the terminal (kinds 4, 5, 6, 7, 21): the frames to send back.
    std::vector<OutgoingRecord> OnTransferFrame(uint8_t kind, std::string_view payload);

    // The content the "send" entry sends: text of 45 000 bytes, in three blocks.
    static std::string SampleFile();

private:
    enum class Exchange { None, Sending, Fetching, Updating };

    std::vector<OutgoingRecord> Choose(char option);
    std::vector<OutgoingRecord> NextBlock();
    std::vector<OutgoingRecord> Status(std::string_view status);
    static std::vector<OutgoingRecord> Menu(std::string data);

    ScreenContext context_;
    std::string clientProgram_;
    bool active_ = false;
    Exchange exchange_ = Exchange::None;
    std::string expectedName_;
    std::string content_; // what is being sent
    size_t offset_ = 0;   // how much of it went
    bool programBlocks_ = false;
    bool requested_ = false;
    std::string fetched_; // what the terminal sent
};

} // namespace vaz::host
