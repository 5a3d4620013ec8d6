// Grid windows for tests: they keep the table they were shown and close with a scripted choice.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "screen/GridWindow.h"

namespace vaz::test {

// Counts the windows created and released, keeps a copy of each table shown, and answers
// ShowModal with the next scripted choice (the first row when none is left). While "open", it
// runs onShow, so a test can act inside the modal window's time (queue records, clear the screen).
class FakeGridWindows : public GridWindowFactory {
public:
    std::unique_ptr<GridWindow> CreateGridWindow() override {
        ++created;
        return std::make_unique<Window>(*this);
    }

    int Open() const { return created - released; }

    int created = 0;
    int released = 0;
    int abandoned = 0;
    std::vector<GridTable> shown;
    std::vector<GridChoice> choices;   // used first to last
    std::function<void()> onShow;

private:
    class Window : public GridWindow {
    public:
        explicit Window(FakeGridWindows& owner) : owner_(owner) {}
        ~Window() override { ++owner_.released; }
        GridChoice ShowModal(const GridTable& table) override {
            owner_.shown.push_back(table);
            if (owner_.onShow) owner_.onShow();
            if (!owner_.choices.empty()) {
                const GridChoice c = owner_.choices.front();
                owner_.choices.erase(owner_.choices.begin());
                return c;
            }
            return table.RowCount() == 0 ? GridChoice{} : GridChoice{0, 0};
        }
        void Abandon() override { ++owner_.abandoned; }

    private:
        FakeGridWindows& owner_;
    };
};

} // namespace vaz::test
