// The one state object of the main window, assembled from the sub-structure each floor defines for itself.
#pragma once

#include "fields/KeyboardState.h"
#include "link/LinkState.h"
#include "link/ReplyBuffer.h"
#include "screen/ScreenModel.h"
#include "screen/ScreenState.h"
#include "services/ServiceState.h"
#include "station/StationState.h"

namespace vaz {

// Everything subsystems share, owned by the main window from its creation to its close. Each
// part is handed only the sub-structures it owns or reads.
// It is large (the program buffers and the screen stack): allocate it on the heap.
struct TerminalState {
    StartupState startup;
    LinkState link;
    IdentityState identity;
    ReplyBuffer reply;
    ScreenModel screen;
    DispatchState dispatch;
    GridState grid;
    ProgramState programs;
    FieldState fields;
    PrintState print;
    ReportState reports;
    TransferState transfer;
    KeyboardState keys;
};

} // namespace vaz
