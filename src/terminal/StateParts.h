// Hands each part of the core the sub-structures of the terminal state it owns or reads.
#pragma once

#include "fields/FieldEditor.h"
#include "fields/Keyboard.h"
#include "screen/RecordDispatcher.h"
#include "services/PrintJobs.h"
#include "terminal/TerminalState.h"

namespace vaz {

inline DispatcherParts DispatcherPartsOf(TerminalState& s) {
    return DispatcherParts{s.link, s.startup, s.dispatch, s.programs, s.fields, s.screen};
}

inline EditorParts EditorPartsOf(TerminalState& s) { return EditorParts{s.fields, s.keys, s.screen}; }

inline KeyboardParts KeyboardPartsOf(TerminalState& s) { return KeyboardParts{s.keys, s.reply, s.fields, s.link}; }

inline PrintParts PrintPartsOf(TerminalState& s) { return PrintParts{s.print, s.screen, s.link}; }

} // namespace vaz
