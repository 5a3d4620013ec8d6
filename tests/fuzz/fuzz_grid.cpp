// Fuzz target: any table after ESC 'G' keeps the builder's fields in range and sends one bounded reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "base/FrontEnd.h"
#include "base/MemoryStream.h"
#include "link/LinkState.h"
#include "link/ReplyBuffer.h"
#include "link/Transmitter.h"
#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/GridBuilder.h"
#include "screen/ScreenModel.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Checks each table it is shown and closes on the row the input's first byte picks (or none).
class CheckingWindows : public vaz::GridWindowFactory {
public:
    explicit CheckingWindows(uint8_t pick) : pick_(pick) {}
    std::unique_ptr<vaz::GridWindow> CreateGridWindow() override {
        ++created;
        return std::make_unique<Window>(*this);
    }
    int created = 0;
    int shown = 0;

private:
    class Window : public vaz::GridWindow {
    public:
        explicit Window(CheckingWindows& owner) : owner_(owner) {}
        vaz::GridChoice ShowModal(const vaz::GridTable& t) override {
            ++owner_.shown;
            Require(!t.columns.empty() && t.columns.size() <= vaz::kGridMaxColumns);
            Require(t.cells.size() % t.columns.size() == 0);
            Require(t.windowHeight >= 16 && t.windowHeight <= vaz::kGridMaxHeight);
            for (const auto& c : t.columns)
                Require(c.minWidth >= 0 && c.minWidth <= 8 * 99);
            const size_t rows = t.RowCount();
            if (rows == 0 || owner_.pick_ == 255) return {};
            const size_t record = owner_.pick_ % rows;
            return vaz::GridChoice{record, record};
        }
        void Abandon() override {}

    private:
        CheckingWindows& owner_;
    };
    uint8_t pick_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    vaz::ScreenModel screen;
    vaz::NullFieldLayer fields;
    vaz::NullFrontEnd frontEnd;
    vaz::GridState g;
    static vaz::ReplyBuffer reply;
    vaz::LinkState link;
    link.LinkUp = true;
    link.SetNumbers("007", "008");
    vaz::MemoryStream stream;
    vaz::Transmitter transmitter(frontEnd, link.LinkUp, [] {});
    transmitter.SetStream(&stream);
    CheckingWindows windows(data[0]);
    vaz::GridBuilder grid(vaz::GridParts{g, screen, reply, link}, transmitter, windows);
    vaz::DisplayInterpreter display(screen, fields, frontEnd, grid);

    // Every input starts a table; a form feed in the idle state clears the screen under it.
    display.Display(27);
    display.Display('G');
    for (size_t i = 1; i < size; ++i) {
        try {
            display.Display(data[i]);
        } catch (const vaz::EConvertError&) {
            Require(screen.DisplayState == vaz::DisplayStep::Text && !grid.HasWindow());
        }
        using vaz::DisplayStep;
        Require(static_cast<uint16_t>(screen.DisplayState) <= static_cast<uint16_t>(DisplayStep::GridRows));
        if (screen.DisplayState == DisplayStep::GridColumnList) Require(g.GridText.size() <= vaz::GridBuilder::kMaxColumnList);
        if (screen.DisplayState == DisplayStep::GridRows) {
            Require(g.GridColumnCount >= 1 && g.GridColumnCount <= vaz::kGridMaxColumns);
            Require(g.Table.columns.size() == g.GridColumnCount);
            Require(g.GridColumn >= 0 && g.GridColumn < g.GridColumnCount);
            Require(g.ReturnColumn <= g.GridColumnCount);
        }
        if (screen.DisplayState != DisplayStep::GridColumnList && screen.DisplayState != DisplayStep::GridRows)
            Require(!grid.HasWindow());
    }
    // One reply per table shown, each within the reply's limit.
    const auto writes = stream.Writes();
    Require(static_cast<int>(writes.size()) == windows.shown);
    for (const auto& w : writes)
        Require(w.size() <= 3 + 3 + vaz::ReplyBuffer::kMaxReply);
    return 0;
}
