// Name tables of the core's enumerations. The switches have no default, so the compiler points
// here when an enumeration gains a value.
#include "support/StateNames.h"

#include "support/GoldenTrace.h"

namespace vaz {
namespace {

template <typename E> std::string Number(E v) {
    return std::to_string(static_cast<int>(v));
}

// Finds the value named `name` among the values first..last.
template <typename E> E Named(const std::string& name, int first, int last, const char* what) {
    for (int i = first; i <= last; ++i)
        if (NameOf(static_cast<E>(i)) == name) return static_cast<E>(i);
    throw test::TraceError(std::string("no ") + what + " named \"" + name + "\"");
}

} // namespace

std::string NameOf(DisplayStep step) {
    switch (step) {
    case DisplayStep::Text: return "Text";
    case DisplayStep::Escape: return "Escape";
    case DisplayStep::CursorRow: return "CursorRow";
    case DisplayStep::CursorColumn: return "CursorColumn";
    case DisplayStep::BoxTop: return "BoxTop";
    case DisplayStep::BoxLeft: return "BoxLeft";
    case DisplayStep::BoxHeight: return "BoxHeight";
    case DisplayStep::BoxWidth: return "BoxWidth";
    case DisplayStep::BoxFore: return "BoxFore";
    case DisplayStep::BoxBack: return "BoxBack";
    case DisplayStep::GridColumnList: return "GridColumnList";
    case DisplayStep::GridRows: return "GridRows";
    }
    return Number(step);
}

std::string NameOf(RecordStep step) {
    switch (step) {
    case RecordStep::ScreenData: return "ScreenData";
    case RecordStep::StartNumber: return "StartNumber";
    case RecordStep::ContinueNumber: return "ContinueNumber";
    case RecordStep::RunNumber: return "RunNumber";
    case RecordStep::ProgramBytes: return "ProgramBytes";
    case RecordStep::StackCode: return "StackCode";
    }
    return Number(step);
}

std::string NameOf(HostCommand command) {
    switch (command) {
    case HostCommand::None: return "None";
    case HostCommand::Recebe_programa: return "Recebe_programa";
    case HostCommand::LocalCommand: return "LocalCommand";
    case HostCommand::ReportStart: return "ReportStart";
    case HostCommand::ReportData: return "ReportData";
    case HostCommand::ReportEnd: return "ReportEnd";
    case HostCommand::FormattedReport: return "FormattedReport";
    case HostCommand::Cmd_RX_arquivo: return "Cmd_RX_arquivo";
    case HostCommand::Cmd_TX_arquivo: return "Cmd_TX_arquivo";
    }
    return Number(command);
}

std::string NameOf(StatusPanel panel) {
    switch (panel) {
    case StatusPanel::Version: return "Version";
    case StatusPanel::Activity: return "Activity";
    case StatusPanel::Help: return "Help";
    case StatusPanel::Numbers: return "Numbers";
    }
    return Number(panel);
}

std::string NameOf(ConnectOutcome outcome) {
    switch (outcome) {
    case ConnectOutcome::Connected: return "Connected";
    case ConnectOutcome::Failed: return "Failed";
    case ConnectOutcome::TimedOut: return "TimedOut";
    }
    return Number(outcome);
}

namespace test {

DisplayStep DisplayStepNamed(const std::string& name) {
    return Named<DisplayStep>(name, 0, static_cast<int>(DisplayStep::GridRows), "display state");
}

RecordStep RecordStepNamed(const std::string& name) {
    return Named<RecordStep>(name, 0, static_cast<int>(RecordStep::StackCode), "record state");
}

StatusPanel StatusPanelNamed(const std::string& name) {
    return Named<StatusPanel>(name, 0, static_cast<int>(StatusPanel::Numbers), "status panel");
}

} // namespace test
} // namespace vaz
