// Fuzz target: any byte stream through the display interpreter keeps the model in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/FrontEnd.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vaz::ScreenModel screen;
    vaz::NullFieldLayer fields;
    vaz::NullFrontEnd frontEnd;
    vaz::GridState gridState;
    static vaz::ReplyBuffer reply;
    vaz::LinkState link; // down: a finished table's reply goes nowhere
    vaz::Transmitter transmitter(frontEnd, link.LinkUp, [] {});
    vaz::NullGridWindowFactory windows;
    vaz::GridBuilder grid(vaz::GridParts{gridState, screen, reply, link}, transmitter, windows);
    vaz::DisplayInterpreter display(screen, fields, frontEnd, grid);
    for (size_t i = 0; i < size; ++i) {
        try {
            display.Display(data[i]);
        } catch (const vaz::EConvertError&) {
            Require(screen.DisplayState == vaz::DisplayStep::Text); // a column list that does not convert leaves the grid
        }
        Require(screen.CursorRow < vaz::kRows);
        Require(screen.CursorColumn < vaz::kColumns);
        Require(screen.DisplayState <= vaz::DisplayStep::GridRows);
        // Once a box's extents have arrived they must have been cut to the screen.
        using vaz::DisplayStep;
        if (screen.DisplayState >= DisplayStep::BoxWidth && screen.DisplayState <= DisplayStep::BoxBack)
            Require(screen.BoxTop + screen.BoxHeight < vaz::kRows);
        if (screen.DisplayState >= DisplayStep::BoxFore && screen.DisplayState <= DisplayStep::BoxBack)
            Require(screen.BoxLeft + screen.BoxWidth < vaz::kColumns);
    }
    return 0;
}
