// The names of the core's states and codes, for traces and test messages.
#pragma once

#include <ostream>
#include <string>

#include "base/FrontEnd.h"
#include "link/Connection.h"
#include "screen/RecordDispatcher.h"
#include "screen/ScreenModel.h"
#include "screen/ScreenState.h"

namespace vaz {

// The enumerator's own name ("GridRows"), or its number for a value that has none.
std::string NameOf(DisplayStep step);
std::string NameOf(RecordStep step);
std::string NameOf(HostCommand command);
std::string NameOf(StatusPanel panel);
std::string NameOf(ConnectOutcome outcome);

// GoogleTest prints these through the operators, so a failed check shows names.
inline std::ostream& operator<<(std::ostream& os, DisplayStep v) { return os << NameOf(v); }
inline std::ostream& operator<<(std::ostream& os, RecordStep v) { return os << NameOf(v); }
inline std::ostream& operator<<(std::ostream& os, HostCommand v) { return os << NameOf(v); }
inline std::ostream& operator<<(std::ostream& os, StatusPanel v) { return os << NameOf(v); }
inline std::ostream& operator<<(std::ostream& os, ConnectOutcome v) { return os << NameOf(v); }

namespace test {

// The value a trace names; throws TraceError for a name the enumeration does not have.
DisplayStep DisplayStepNamed(const std::string& name);
RecordStep RecordStepNamed(const std::string& name);
StatusPanel StatusPanelNamed(const std::string& name);

} // namespace test
} // namespace vaz
