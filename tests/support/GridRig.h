// A grid builder with everything it needs around it, for tests that drive the display stream alone.
#pragma once

#include <memory>

#include "base/FrontEnd.h"
#include "base/MemoryStream.h"
#include "link/LinkState.h"
#include "link/ReplyBuffer.h"
#include "link/Transmitter.h"
#include "screen/GridBuilder.h"
#include "support/FakeGridWindows.h"

namespace vaz::test {

// Replies go into `stream` (the link is up, terminal number "007"); the windows are fakes.
struct GridRig {
    GridRig(ScreenModel& screen, FrontEnd& frontEnd)
        : transmitter(frontEnd, link.LinkUp, [] {}),
          builder(GridParts{grid, screen, *reply, link}, transmitter, windows) {
        link.LinkUp = true;
        link.SetNumbers("007", "008");
        transmitter.SetStream(&stream);
    }

    GridState grid;
    std::unique_ptr<ReplyBuffer> reply = std::make_unique<ReplyBuffer>();
    LinkState link;
    MemoryStream stream;
    FakeGridWindows windows;
    Transmitter transmitter;
    GridBuilder builder;
};

} // namespace vaz::test
