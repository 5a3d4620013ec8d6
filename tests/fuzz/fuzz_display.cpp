// Fuzz target: any byte stream through the display interpreter keeps the model in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/FrontEnd.h"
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
    vaz::GridBuilder grid;
    vaz::DisplayInterpreter display(screen, fields, frontEnd, grid);
    for (size_t i = 0; i < size; ++i) {
        display.Display(data[i]);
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
