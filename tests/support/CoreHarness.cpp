// The terminal's core without a window or a socket, and the dispatcher's golden-trace directives.
#include "support/CoreHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "link/Connection.h"
#include "link/FrameCodec.h"
#include "link/InboundQueue.h"
#include "screen/BufferOps.h"
#include "support/ScreenTraceChecks.h"
#include "support/StateNames.h"
#include "terminal/SessionTrace.h"

namespace vaz::test {
namespace {

// A word "N*" before an argument repeats it N times; 0 when the word is no repeat count.
size_t RepeatCount(const TraceArgument& a) {
    if (a.quoted || a.text.size() < 2 || a.text.back() != '*') return 0;
    const std::string digits = a.text.substr(0, a.text.size() - 1);
    if (digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw TraceError("not a repeat count: " + a.text);
    return static_cast<size_t>(std::stoul(digits));
}

std::vector<uint8_t> OneArgument(const TraceArgument& a) {
    TraceDirective single{"", "", {a}};
    return single.Bytes();
}

std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string ProgramContent(const TerminalState& state, int n) {
    if (n < 1 || n > kProgramCount) throw TraceError("no program " + std::to_string(n));
    const auto& program = state.programs.ScreenProgram[n - 1];
    return std::string(program.begin(), program.begin() + ContentLength(program));
}

std::string FieldTableContent(const TerminalState& state) {
    const auto& table = state.programs.FieldTable;
    return std::string(table.begin(), table.begin() + ContentLength(table));
}

} // namespace

std::vector<uint8_t> ExpandBytes(const TraceDirective& d, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < d.args.size(); ++i) {
        size_t times = RepeatCount(d.args[i]);
        if (times == 0) {
            const std::vector<uint8_t> one = OneArgument(d.args[i]);
            bytes.insert(bytes.end(), one.begin(), one.end());
            continue;
        }
        if (++i >= d.args.size()) throw TraceError("a repeat count needs an argument after it");
        const std::vector<uint8_t> one = OneArgument(d.args[i]);
        while (times-- > 0)
            bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

SentFrame DecodeSentFrame(const std::vector<uint8_t>& frame) {
    if (frame.size() < 3) throw TraceError("a frame shorter than its header");
    const size_t length = DecodeLength(frame[1], frame[2]);
    if (frame.size() != 3 + length) throw TraceError("a frame whose length bytes do not match its size");
    std::vector<uint8_t> payload(kReceiveBufferSize, 0);
    std::copy(frame.begin() + 3, frame.end(), payload.begin());
    const size_t size = DeCompres(payload.data(), length, payload.size());
    return SentFrame{frame[0], std::string(payload.begin(), payload.begin() + size)};
}

CoreHarness::CoreHarness(std::string terminalId)
    : transmitter(frontEnd, state.link.LinkUp, [this] { ++disconnects; }),
      dispatcher(DispatcherPartsOf(state), frontEnd, display, fields, transmitter,
                 DispatcherHooks{[this] { ++disconnects; }, [this] { return terminalId_; }}),
      terminalId_(std::move(terminalId)) {
    state.link.LinkUp = true;
    transmitter.SetStream(&stream);
    transmitter.SetTap(&masking);
    dispatcher.SetHelpSink(&help);
}

void CoreHarness::Feed(const std::vector<uint8_t>& record) {
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->fill(0);
    std::copy_n(record.begin(), std::min(record.size(), buffer->size() - 1), buffer->begin());
    dispatcher.TrataRegistro(buffer->data());
}

void CoreHarness::Feed(const std::string& record) {
    Feed(std::vector<uint8_t>(record.begin(), record.end()));
}

std::vector<SentFrame> SentFrameLog::Take() {
    const std::vector<std::vector<uint8_t>> writes = stream_.Writes();
    std::vector<SentFrame> frames;
    if (masked_ != nullptr) {
        frames.assign(masked_->frames.begin() + static_cast<std::ptrdiff_t>(taken_), masked_->frames.end());
        taken_ = masked_->frames.size();
        return frames;
    }
    for (; taken_ < writes.size(); ++taken_)
        frames.push_back(DecodeSentFrame(writes[taken_]));
    return frames;
}

void SentFrameLog::ReadMasked(const MaskingTap& tap) {
    const std::vector<SentFrame> before = Take();
    pending_.insert(pending_.end(), before.begin(), before.end());
    masked_ = &tap;
    taken_ = tap.frames.size();
}

void SentFrameLog::AddChecks(GoldenTrace& trace) {
    trace.OnCheck(">", [this](const TraceDirective& d) {
        const std::vector<SentFrame> sent = Take();
        pending_.insert(pending_.end(), sent.begin(), sent.end());
        if (pending_.empty()) {
            ADD_FAILURE() << "no frame was sent";
            return;
        }
        const SentFrame frame = pending_.front();
        pending_.erase(pending_.begin());
        const std::vector<uint8_t> expected = ExpandBytes(d);
        if (expected.empty()) throw TraceError("a frame needs its kind byte");
        EXPECT_EQ(frame.kind, expected[0]) << "kind";
        EXPECT_EQ(Visible(frame.payload), Visible(std::string(expected.begin() + 1, expected.end())));
    });
    trace.OnCheck("? sent", [this](const TraceDirective& d) {
        if (d.args.size() != 1 || d.args[0].text != "none") throw TraceError("expected: ? sent none");
        const std::vector<SentFrame> sent = Take();
        pending_.insert(pending_.end(), sent.begin(), sent.end());
        for (const SentFrame& f : pending_)
            ADD_FAILURE() << "sent kind " << int(f.kind) << ": " << Visible(f.payload);
        pending_.clear();
    });
}

std::vector<SentFrame> CoreHarness::TakeSent() {
    return sent_.Take();
}

void AddSessionDirectives(GoldenTrace& trace, SessionRig rig) {
    trace.OnInput("! autologin", [rig](const TraceDirective& d) {
        d.ExpectCount(2);
        std::string login = (d.Text(0) + "        ").substr(0, 8) + (d.Text(1) + "        ").substr(0, 8);
        std::copy(login.begin(), login.end(), rig.state.startup.LoginBuffer.begin());
        rig.state.startup.AutoLogin = 1;
    });
    trace.OnInput("! format", [](const TraceDirective& d) {
        d.ExpectCount(1);
        if (d.Number(0) != SessionTrace::kFormat)
            throw TraceRefused("trace format " + d.args[0].text + " is not supported: this version reads format " +
                               std::to_string(SessionTrace::kFormat) + "; record the trace again with this version");
    });
    trace.OnInput("! masked", [rig](const TraceDirective& d) {
        d.ExpectCount(0);
        rig.sent.ReadMasked(rig.masking);
    });
    trace.OnInput("! connect", [rig](const TraceDirective& d) {
        d.ExpectCount(1);
        const std::string data = Connection::IdentificationData(rig.state.reply, d.Text(0));
        rig.transmitter.Transmite(1, "   ", reinterpret_cast<const uint8_t*>(data.data()), data.size());
    });
    trace.OnInput("! transmit", [rig](const TraceDirective& d) {
        LinkState& link = rig.state.link;
        link.TransmitKeyEsc = 0;
        link.TransmitKeyPlus = 0;
        for (size_t i = 0; i < d.args.size(); ++i) {
            const std::string key = d.Word(i);
            if (key == "esc")
                link.TransmitKeyEsc = 27;
            else if (key == "plus")
                link.TransmitKeyPlus = 43;
            else
                throw TraceError("no transmit key " + key + " (esc, plus)");
        }
    });
}

// Inputs:
//   R <bytes>                 one whole record: kind byte, tag, data ("N*" repeats, see ExpandBytes)
//   ! linkdown                the connection is down (no repaint, no reload)
//   ! current N               the user moved to field N (CurrentField)
//   and the session directives (AddSessionDirectives): ! format, ! masked, ! connect,
//   ! autologin, ! transmit
// Checks (each "since the last such check" consumes what it compared):
//   > KK <bytes>              the next frame the client sent: kind KK (hex) and its payload
//   ? sent none               no frame sent since the last "> " check
//   ? calls "..." ...         the field layer's calls since the last "? calls"
//   ? fieldtable <bytes>      the FieldTable's content
//   ? fieldcount N / ? focus N / ? current N / ? depth N / ? loginanswered N
//   ? program N <bytes>       ScreenProgram N's content (bytes before its first zero)
//   ? dispatch S P W          RecordState (by name: ScreenData, RunNumber, ...), ProgramNumber,
//                             WritePosition
//   ? help "line" ...         every line the help sink holds; ? helpline "text" the line being collected
//   ? panel NAME "text"       a status panel (Version, Activity, Help, Numbers)
//   ? box KIND "text"         the next box shown (KIND: error, warning, information, plain)
//   ? boxes none              no box since the last "? box"
//   ? repaints N              repaints requested since the last "? repaints"
//   ? disconnects N           Desconecta calls since the last "? disconnects"
// and the screen checks of ScreenTraceChecks.h.
void CoreHarness::AddTraceDirectives(GoldenTrace& trace) {
    AddScreenChecks(trace, state.screen);
    trace.OnInput("R", [this](const TraceDirective& d) { Feed(ExpandBytes(d)); });
    AddSessionDirectives(trace, SessionRig{state, transmitter, sent_, masking});
    trace.OnInput("! linkdown", [this](const TraceDirective& d) {
        d.ExpectCount(0);
        state.link.LinkUp = false;
    });
    trace.OnInput("! current", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        state.fields.CurrentField = d.Number(0);
    });
    sent_.AddChecks(trace);
    trace.OnCheck("? calls", [this](const TraceDirective& d) {
        std::vector<std::string> expected;
        for (size_t i = 0; i < d.args.size(); ++i)
            expected.push_back(d.Text(i));
        std::vector<std::string> seen = fields.Take();
        std::string want, got;
        for (const auto& s : expected)
            want += Visible(s) + "\n";
        for (const auto& s : seen)
            got += Visible(s) + "\n";
        EXPECT_EQ(got, want);
    });
    trace.OnCheck("? fieldtable", [this](const TraceDirective& d) {
        EXPECT_EQ(Visible(FieldTableContent(state)), Visible(AsString(ExpandBytes(d))));
    });
    auto number = [&trace](const std::string& key, auto read) {
        trace.OnCheck(key, [read](const TraceDirective& d) {
            d.ExpectCount(1);
            EXPECT_EQ(read(), d.Number(0));
        });
    };
    number("? fieldcount", [this] { return int(state.fields.FieldCount); });
    number("? focus", [this] { return int(state.programs.FocusField); });
    number("? current", [this] { return int(state.fields.CurrentField); });
    number("? depth", [this] { return int(state.programs.StackDepth); });
    number("? loginanswered", [this] { return int(state.dispatch.LoginAnswered); });
    trace.OnCheck("? program", [this](const TraceDirective& d) {
        EXPECT_EQ(Visible(ProgramContent(state, d.Number(0))), Visible(AsString(ExpandBytes(d, 1))));
    });
    trace.OnCheck("? dispatch", [this](const TraceDirective& d) {
        d.ExpectCount(3);
        EXPECT_EQ(state.dispatch.RecordState, RecordStepNamed(d.Word(0))) << "RecordState";
        EXPECT_EQ(state.dispatch.ProgramNumber, d.Number(1)) << "ProgramNumber";
        EXPECT_EQ(state.dispatch.WritePosition, d.Number(2)) << "WritePosition";
    });
    trace.OnCheck("? help", [this](const TraceDirective& d) {
        std::vector<std::string> expected;
        for (size_t i = 0; i < d.args.size(); ++i)
            expected.push_back(d.Text(i));
        EXPECT_EQ(help.lines, expected);
    });
    trace.OnCheck("? helpline", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        EXPECT_EQ(Visible(state.dispatch.HelpLine), Visible(d.Text(0)));
    });
    trace.OnCheck("? panel", [this](const TraceDirective& d) {
        d.ExpectCount(2);
        EXPECT_EQ(frontEnd.Panel(StatusPanelNamed(d.Word(0))), d.Text(1));
    });
    trace.OnCheck("? box", [this](const TraceDirective& d) {
        d.ExpectCount(2);
        static const std::map<std::string, BoxKind> kinds = {{"error", BoxKind::Error},
                                                             {"warning", BoxKind::Warning},
                                                             {"information", BoxKind::Information},
                                                             {"plain", BoxKind::Plain}};
        const auto kind = kinds.find(d.args[0].text);
        if (kind == kinds.end()) throw TraceError("no box kind " + d.args[0].text);
        if (boxesTaken_ >= frontEnd.boxes.size()) {
            ADD_FAILURE() << "no box was shown";
            return;
        }
        const RecordingFrontEnd::Box& box = frontEnd.boxes[boxesTaken_++];
        EXPECT_EQ(box.kind, kind->second) << "box kind";
        EXPECT_EQ(box.text, d.Text(1));
    });
    trace.OnCheck("? boxes", [this](const TraceDirective& d) {
        if (d.args.size() != 1 || d.args[0].text != "none") throw TraceError("expected: ? boxes none");
        for (; boxesTaken_ < frontEnd.boxes.size(); ++boxesTaken_)
            ADD_FAILURE() << "box shown: " << frontEnd.boxes[boxesTaken_].text;
    });
    trace.OnCheck("? repaints", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        EXPECT_EQ(frontEnd.repaints - repaintsSeen_, d.Number(0));
        repaintsSeen_ = frontEnd.repaints;
    });
    trace.OnCheck("? disconnects", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        EXPECT_EQ(disconnects - disconnectsSeen_, d.Number(0));
        disconnectsSeen_ = disconnects;
    });
}

} // namespace vaz::test
