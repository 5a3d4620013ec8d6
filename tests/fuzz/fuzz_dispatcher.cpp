// Fuzz target: arbitrary host records through the dispatcher, the programs and the real field list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "FreshInPlace.h"
#include "fields/FieldControl.h"
#include "fields/FieldList.h"
#include "base/FrontEnd.h"
#include "link/InboundQueue.h"
#include "base/MemoryStream.h"
#include "terminal/StateParts.h"
#include "link/Transmitter.h"
#include "screen/BufferOps.h"
#include "screen/DisplayInterpreter.h"
#include "screen/GridBuilder.h"
#include "screen/HelpSink.h"
#include "screen/RecordDispatcher.h"

namespace {

class CountingHelp : public vaz::HelpSink {
public:
    void ClearHelp() override { lines = 0; }
    void AppendHelpLine(const std::string& line) override {
        if (line.size() > vaz::kMaxHelpLine) std::abort();
        ++lines;
    }
    size_t lines = 0;
};

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckInvariants(const vaz::TerminalState& s) {
    Require(s.screen.CursorRow < vaz::kRows);
    Require(s.screen.CursorColumn < vaz::kColumns);
    Require(s.screen.DisplayState <= vaz::DisplayStep::GridRows);
    Require(s.dispatch.RecordState <= vaz::RecordStep::StackCode);
    Require(s.dispatch.ProgramNumber <= vaz::kProgramCount);
    Require(s.dispatch.WritePosition < vaz::kProgramSize);
    Require(s.dispatch.HelpLine.size() <= vaz::kMaxHelpLine);
    Require(s.programs.StackDepth <= vaz::kStackLevels);
    Require(s.programs.FocusField <= vaz::kMaxDescriptors);
    Require(s.fields.FieldCount <= vaz::kMaxDescriptors);
    Require(s.fields.CurrentField >= 0 && s.fields.CurrentField <= vaz::kMaxDescriptors);
    // The FieldTable holds whole descriptors only and always ends in a zero byte.
    const size_t table = vaz::ContentLength(s.programs.FieldTable);
    Require(table <= vaz::kMaxDescriptors * vaz::kDescriptorSize && table % vaz::kDescriptorSize == 0);
}

} // namespace

// At most this many records of an input are run. Each record kind and each step taken once per
// record (the tag checks, the login answer, the fields reloaded from the screen) is reached within
// a few records, and what builds up across records (programs, the screen stack, the fields, the
// help text) builds up as far inside a single record: a record may be as long as the input. More
// records only repeat the per-record steps, and cost the most: an input of 465 short records took
// four times as long as a typical input, reloading up to a hundred fields after each record.
constexpr int kMaxRecords = 64;

// The first byte sets the scene (bit 0: auto-login, bit 1: numbers assigned, bit 2: disconnected);
// the rest is records separated by 0xFF bytes, each copied into a zero-filled record buffer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const vaz::fuzz::FreshInPlace<vaz::TerminalState> fresh; // ends after everything below
    vaz::TerminalState* const state = &*fresh;
    vaz::NullFrontEnd frontEnd;
    CountingHelp help;
    vaz::NullFieldControlFactory controls;
    vaz::FieldList fields(state->fields, state->screen, controls);
    vaz::MemoryStream stream;
    vaz::Transmitter transmitter(frontEnd, state->link.LinkUp, [] {});
    transmitter.SetStream(&stream);
    vaz::NullGridWindowFactory windows; // a table's first row is chosen at once
    vaz::GridBuilder grid(vaz::GridParts{state->grid, state->screen, state->reply, state->link}, transmitter, windows);
    vaz::DisplayInterpreter display(state->screen, fields, frontEnd, grid);
    vaz::RecordDispatcher dispatcher(vaz::DispatcherPartsOf(*state), frontEnd, display, fields, transmitter, {});
    dispatcher.SetHelpSink(&help);

    const uint8_t scene = data[0];
    state->link.LinkUp = (scene & 4) == 0;
    if (scene & 1) {
        state->startup.AutoLogin = 1;
        std::fill_n(state->startup.LoginBuffer.begin(), 16, 'u');
    }
    if (scene & 2) state->link.SetNumbers("007", "507");

    const vaz::fuzz::FreshInPlace<vaz::RecordBuffer> freshBuffer;
    vaz::RecordBuffer* const buffer = &*freshBuffer;
    const uint8_t* end = data + size;
    size_t used = 0; // the buffer is zero past this; the dispatcher only reads it
    int records = 0;
    for (const uint8_t* p = data + 1; p <= end && records < kMaxRecords; ++records) {
        const uint8_t* next = std::find(p, end, uint8_t{0xFF});
        std::fill_n(buffer->begin(), used, uint8_t{0});
        used = std::min<size_t>(next - p, buffer->size() - 1);
        std::copy_n(p, used, buffer->begin());
        // The drain runs each record under the general error handler: an error ends that record only.
        try {
            dispatcher.TrataRegistro(buffer->data());
        } catch (const std::exception&) {
        }
        CheckInvariants(*state);
        p = next + 1;
    }
    return 0;
}
