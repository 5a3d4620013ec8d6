// A front end that records what the core asks of the window, so tests never block on a box.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/FrontEnd.h"

namespace vaz::test {

class RecordingFrontEnd : public FrontEnd {
public:
    struct Box {
        BoxKind kind;
        std::string text;
    };

    void ShowBox(BoxKind kind, const std::string& text) override { boxes.push_back({kind, text}); }
    void SetStatusPanel(StatusPanel panel, const std::string& text) override {
        const int index = static_cast<int>(panel);
        if (index >= 0 && index < 4) panels[index] = text;
        panelWrites.emplace_back(panel, text);
    }
    // The last text a panel was given.
    const std::string& Panel(StatusPanel panel) const { return panels[static_cast<int>(panel)]; }
    void RequestRepaint() override { ++repaints; }
    void ProcessEvents() override { RunPosted(); }
    void PostToMain(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(work));
    }

    // Runs the work posted so far, as the main thread's event loop would. Returns how many ran.
    int RunPosted() {
        int n = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (posted_.empty()) return n;
                work = std::move(posted_.front());
                posted_.pop_front();
            }
            work();
            ++n;
        }
    }

    std::vector<Box> boxes;
    std::string panels[4];
    std::vector<std::pair<StatusPanel, std::string>> panelWrites;
    int repaints = 0;

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

} // namespace vaz::test
