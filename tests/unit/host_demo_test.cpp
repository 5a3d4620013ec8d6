// Tests of the demo host's sample application: its replies, its screens played through the
// client's own dispatcher, and a session driven with raw client frames over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DemoApplication.h"
#include "DemoPrograms.h"
#include "DemoScreens.h"
#include "FrameConnection.h"
#include "HostFrames.h"
#include "HostServer.h"
#include "LoopbackListener.h"
#include "ScreenReply.h"
#include "fields/FieldList.h"
#include "screen/BufferOps.h"
#include "support/CoreHarness.h"
#include "support/ScreenTraceChecks.h"
#include "support/StateNames.h"

namespace vaz::host {
namespace {

using namespace std::chrono_literals;

TEST(DemoControlCodes, AreWrittenAsTheClientReadsThem) {
    EXPECT_EQ(StoreProgram(7, "ab"), "\x1a"
                                     "07ab\x1f");
    EXPECT_EQ(StoreProgram(50, ""), "\x1a"
                                    "50\x1f");
    EXPECT_EQ(RunProgram(1), "\x10"
                             "01");
    EXPECT_EQ(SaveScreen(), "\x19S");
    EXPECT_EQ(RestoreScreen(), "\x19R");
    EXPECT_EQ(HelpText({"um", "", "dois"}), "\x1a"
                                            "00um\r\rdois\r\x1f");
    EXPECT_EQ(FieldDescriptor(11, 16, 30, 'X'), "\x1d+0=X00 ");
    EXPECT_EQ(FieldDescriptor(0, 79, 1, 'N', true, true), "\x1d o N11 ");
}

TEST(DemoControlCodes, RefuseWhatTheClientWouldMisread) {
    const struct {
        const char* name;
        void (*build)();
    } cases[] = {
        {"program 0", [] { StoreProgram(0, "x"); }},
        {"program 51", [] { RunProgram(51); }},
        {"zero byte in a program", [] { StoreProgram(1, std::string("a\0b", 3)); }},
        {"31 in a program", [] { StoreProgram(1, "a\x1f"); }},
        {"program too long", [] { StoreProgram(1, std::string(1951, 'a')); }},
        {"control byte in help", [] { HelpText({"a\rb"}); }},
        {"field past the row", [] { FieldDescriptor(0, 75, 6, 'X'); }},
        {"field on row 24", [] { FieldDescriptor(24, 0, 1, 'X'); }},
        {"empty field", [] { FieldDescriptor(0, 0, 0, 'X'); }},
    };
    for (const auto& c : cases)
        EXPECT_ANY_THROW(c.build()) << c.name;
}

const std::vector<FormField> kOrderLike = {{0, 0, 6, 'N'}, {0, 10, 5, 'X'}, {1, 0, 10, '2'}};

TEST(ScreenReply, ReadsFixedWidthItemsAndFunctionKeys) {
    const struct {
        const char* name;
        std::string reply;
        ScreenReply::Kind kind;
        std::vector<std::string> items;
        int key;
    } cases[] = {
        {"items", "000123ABC  0000123450", ScreenReply::Kind::Fields, {"000123", "ABC  ", "0000123450"}, 0},
        {"F1",
         "\x1b"
         "01",
         ScreenReply::Kind::FunctionKey,
         {},
         1},
        {"F12",
         "\x1b"
         "12",
         ScreenReply::Kind::FunctionKey,
         {},
         12},
        {"F13 is no key",
         "\x1b"
         "13",
         ScreenReply::Kind::Malformed,
         {},
         0},
        {"F00 is no key",
         "\x1b"
         "00",
         ScreenReply::Kind::Malformed,
         {},
         0},
        {"one byte short", "000123ABC  000012345", ScreenReply::Kind::Malformed, {}, 0},
        {"one byte long", "000123ABC  00001234500", ScreenReply::Kind::Malformed, {}, 0},
        {"letter in a digit item", "00012XABC  0000123450", ScreenReply::Kind::Malformed, {}, 0},
        {"separator in a numeric item", "000123ABC  000.123450", ScreenReply::Kind::Malformed, {}, 0},
        {"anything in a text item",
         "000123\x1b=!!x0000123450",
         ScreenReply::Kind::Fields,
         {"000123", "\x1b=!!x", "0000123450"},
         0},
        {"empty", "", ScreenReply::Kind::Malformed, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenReply reply = ScreenReply::Parse(c.reply, kOrderLike);
        EXPECT_EQ(reply.kind(), c.kind);
        EXPECT_EQ(reply.FunctionKey(), c.key);
        ASSERT_EQ(reply.Count(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(reply.Item(i), c.items[i]);
        if (c.kind == ScreenReply::Kind::Malformed) {
            EXPECT_FALSE(reply.Error().empty());
        }
    }
}

TEST(ScreenReply, ValuesAndTexts) {
    const std::vector<FormField> fields = {{0, 0, 5, 'X'}, {0, 10, 25, 'N'}, {1, 0, 10, '2'}};
    const ScreenReply reply = ScreenReply::Parse("  a  " + std::string(25, '9') + "0000123450", fields);
    ASSERT_EQ(reply.kind(), ScreenReply::Kind::Fields);
    EXPECT_EQ(reply.Text(0), "  a"); // leading blanks are the user's
    EXPECT_EQ(reply.Value(1), INT64_MAX) << "more digits than 64 bits hold saturate";
    EXPECT_EQ(reply.Value(2), 123450);
}

TEST(FormatAmount, GroupsThousandsAndKeepsTheDecimals) {
    const struct {
        int64_t scaled;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 2, "0,00"},     {5, 2, "0,05"},         {123450, 2, "1.234,50"},   {100, 0, "100"},
        {1000, 0, "1.000"}, {999999, 0, "999.999"}, {1234567, 3, "1.234,567"}, {370350, 2, "3.703,50"},
        {-5, 2, "0,00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatAmount(c.scaled, c.decimals), c.text) << c.scaled << " " << c.decimals;
}

// A field whose first cell lies under another field is not created by the terminal: no screen
// may have overlapping fields, counting the cells a number's separators take.
TEST(DemoPrograms, FieldsLieOnTheScreenWithoutOverlapping) {
    for (int n = 1; n <= 7; ++n) {
        const DemoProgram& program = ProgramOf(static_cast<DemoScreen>(n));
        SCOPED_TRACE(n);
        EXPECT_EQ(program.number, n);
        EXPECT_NO_THROW(StoreProgram(n, program.content));
        std::vector<int> owner(kRows * kColumns, -1);
        for (size_t i = 0; i < program.fields.size(); ++i) {
            const FormField& f = program.fields[i];
            const int width = FieldList::Layout(static_cast<uint8_t>(f.type), f.length).W;
            ASSERT_LE(f.column + width, kColumns) << "field " << i;
            for (int c = f.column; c < f.column + width; ++c) {
                EXPECT_EQ(owner[CellIndex(f.row, c)], -1) << "field " << i << " column " << c;
                owner[CellIndex(f.row, c)] = static_cast<int>(i);
            }
        }
    }
}

std::string Pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

const std::string kGoodOrder =
    "000123" + Pad("Caneta azul", 20) + "00003" + "0000123450" + Pad("urgente", 30);

// The application's records go through the client's dispatcher, screen programs and screen
// stack; each step is a reply the terminal could send and what must follow.
struct Step {
    const char* name;
    std::string reply;
    DemoScreen screen;
    int row; // a row of the terminal's screen that must hold `text`
    std::string text;
    size_t fields;  // fields the terminal shows
    int stackDepth; // screens the terminal holds saved
    bool printed = false;
};

std::string Key(int n) {
    return std::string("\x1b") + char('0' + n / 10) + char('0' + n % 10);
}

const std::vector<Step> kWalk = {
    {"unknown user", Pad("maria", 8) + Pad("demo", 8), DemoScreen::Login, kMessageRow,
     "... Usuario invalido ...", 2, 0},
    {"wrong password", Pad("demo", 8) + Pad("demo1", 8), DemoScreen::Login, kMessageRow,
     "... Password invalida ...", 2, 0},
    {"F3 on the login", Key(3), DemoScreen::Login, kMessageRow, "usuario demo, senha demo", 2, 0},
    {"login", Pad("demo", 8) + Pad("demo", 8), DemoScreen::Menu, kMessageRow, "Bem-vindo, demo.", 1, 0},
    {"no such option", "8", DemoScreen::Menu, kMessageRow, "A opcao 8 nao existe", 1, 0},
    {"empty option", "0", DemoScreen::Menu, kMessageRow, "Digite uma opcao", 1, 0},
    {"order form", "1", DemoScreen::Order, 4, "Cliente ....:", 5, 0},
    {"order without customer", "000000" + kGoodOrder.substr(6), DemoScreen::Order, kMessageRow,
     "Informe o codigo do cliente.", 5, 0},
    {"order without quantity", kGoodOrder.substr(0, 26) + "00000" + kGoodOrder.substr(31), DemoScreen::Order,
     kMessageRow, "A quantidade deve ser maior que zero.", 5, 0},
    {"key without use", Key(5), DemoScreen::Order, kMessageRow, "A tecla F5 nao tem funcao", 5, 0},
    {"order", kGoodOrder, DemoScreen::Confirm, 11, "Total ...: 3.703,50", 1, 1},
    {"help over the pop-up", Key(1), DemoScreen::Help, 4, "Ajuda - teclas do terminal", 1, 2},
    {"help closed", Key(3), DemoScreen::Confirm, 11, "Total ...: 3.703,50", 1, 1},
    {"not confirmed", "n", DemoScreen::Order, kMessageRow, "Pedido nao confirmado", 5, 0},
    {"order again", kGoodOrder, DemoScreen::Confirm, 10, "Quantidade 3 x 1.234,50", 1, 1},
    {"neither S nor N", "x", DemoScreen::Confirm, kMessageRow, "Responda S", 1, 1},
    {"F10 confirms", Key(10), DemoScreen::Result, 3, "Pedido 0001 gravado.", 1, 0},
    {"back to the menu", " ", DemoScreen::Menu, 5, "1 - Pedido de venda", 1, 0},
    {"customer form", "2", DemoScreen::Customer, 6, "CPF ........:", 5, 0},
    {"customer without state", Pad("Maria", 30) + "12345678901" + "01310100" + "  " + "000150000",
     DemoScreen::Customer, kMessageRow, "Informe a UF", 5, 0},
    {"customer", Pad("Maria", 30) + "12345678901" + "01310100" + "sp" + "000150000", DemoScreen::Result, 6,
     "CPF ......: 123.456.789-01", 1, 0},
    {"F3 from the result", Key(3), DemoScreen::Menu, 14, "Opcao:", 1, 0},
    {"test page", "3", DemoScreen::Menu, kMessageRow, "enviada a impressora 501", 1, 0, true},
    {"reply of another screen", "12", DemoScreen::Menu, kMessageRow, "Resposta nao reconhecida", 1, 0},
    {"F3 on the menu logs out", Key(3), DemoScreen::Login, kMessageRow, "Sessao encerrada.", 2, 0},
    {"login after logging out", Pad("demo", 8) + Pad("demo", 8), DemoScreen::Menu, kMessageRow, "Bem-vindo",
     1, 0},
};

class DemoThroughTheClient : public ::testing::Test {
protected:
    void SetUp() override { h.state.link.SetNumbers("001", "501"); }

    // Feeds the screen records to the client; the number of print records among them.
    int Deliver(const std::vector<OutgoingRecord>& records) {
        int printed = 0;
        for (const OutgoingRecord& r : records) {
            if (r.to == OutgoingRecord::To::Printer) {
                ++printed;
                continue;
            }
            h.Feed("\x01"
                   "001" +
                   r.data);
        }
        return printed;
    }
    std::string Program(int n) const {
        const auto& p = h.state.programs.ScreenProgram[n - 1];
        return std::string(p.begin(), p.begin() + ContentLength(p));
    }

    test::CoreHarness h;
    DemoApplication app{ScreenContext{{"001", "501"}, "ABCDEF012345G"}};
};

TEST_F(DemoThroughTheClient, LoginScreenCarriesItsProgramPromptsAndHelp) {
    Deliver(app.Start());
    EXPECT_EQ(app.Current(), DemoScreen::Login);
    EXPECT_EQ(Program(1), ProgramOf(DemoScreen::Login).content);
    EXPECT_NE(test::RowText(h.state.screen, 7).find("Usuario:"), std::string::npos);
    EXPECT_NE(test::RowText(h.state.screen, 9).find("Senha..:"), std::string::npos);
    EXPECT_NE(test::RowText(h.state.screen, 17).find("Terminal 001   Impressora 501   Id ABCDEF012345G"),
              std::string::npos);
    EXPECT_EQ(h.state.fields.FieldCount, 2);
    EXPECT_EQ(h.help.lines, ProgramOf(DemoScreen::Login).help);
    EXPECT_EQ(h.frontEnd.Panel(StatusPanel::Help), "Para HELP tecle ALT+H");
    EXPECT_EQ(h.state.dispatch.RecordState, RecordStep::ScreenData);
    EXPECT_TRUE(h.frontEnd.boxes.empty());
}

TEST_F(DemoThroughTheClient, WalksEveryScreenWithTheTerminalInStep) {
    Deliver(app.Start());
    for (const Step& step : kWalk) {
        SCOPED_TRACE(step.name);
        const int printed = Deliver(app.Answer(step.reply));
        EXPECT_EQ(app.Current(), step.screen);
        EXPECT_NE(test::RowText(h.state.screen, step.row).find(step.text), std::string::npos)
            << test::RowText(h.state.screen, step.row);
        EXPECT_EQ(h.state.fields.FieldCount, step.fields);
        EXPECT_EQ(h.state.programs.StackDepth, step.stackDepth);
        EXPECT_EQ(app.Saved().size(), size_t(step.stackDepth));
        EXPECT_EQ(printed, step.printed ? 1 : 0);
        // The program the terminal runs is the one the host means: stored before it ran.
        const int n = static_cast<int>(step.screen);
        EXPECT_EQ(Program(n), ProgramOf(step.screen).content);
        EXPECT_EQ(h.state.dispatch.RecordState, RecordStep::ScreenData);
        EXPECT_TRUE(h.frontEnd.boxes.empty());
    }
}

// The login is the host's setting: the screen tells the configured one, and only it opens the menu.
TEST(DemoLogin, IsTheConfiguredOne) {
    test::CoreHarness h;
    h.state.link.SetNumbers("001", "501");
    DemoApplication app(ScreenContext{{"001", "501"}, "ID", "ana", "s3"});
    h.Feed("\x01" "001" + app.Start().at(0).data);
    EXPECT_NE(test::RowText(h.state.screen, 11).find("usuario ana, senha s3"), std::string::npos);
    app.Answer(Pad("demo", 8) + Pad("demo", 8));
    EXPECT_EQ(app.Current(), DemoScreen::Login);
    app.Answer(Pad("ana", 8) + Pad("s3", 8));
    EXPECT_EQ(app.Current(), DemoScreen::Menu);
}

// Text that came from outside (the TerminalId, what the user typed) cannot move the cursor or
// colour the terminal's screen: its control bytes are shown as '?'.
TEST(DemoOutsideText, CannotStartASequence) {
    test::CoreHarness h;
    h.state.link.SetNumbers("001", "501");
    DemoApplication app(ScreenContext{{"001", "501"}, "\x1b=\x20\x20X"});
    const auto feed = [&](const std::vector<OutgoingRecord>& records) {
        h.Feed("\x01"
               "001" +
               records.at(0).data);
    };
    feed(app.Start());
    EXPECT_NE(test::RowText(h.state.screen, 17).find("Id ?=  X"), std::string::npos);
    feed(app.Answer(Pad("demo", 8) + Pad("demo", 8)));
    feed(app.Answer("2"));
    feed(app.Answer(Pad("\x0c\x1b"
                        "C  (($$",
                        30) +
                    "12345678901" + "01310100" + "SP" + "000000000"));
    ASSERT_EQ(app.Current(), DemoScreen::Result);
    EXPECT_NE(test::RowText(h.state.screen, 5).find("Nome .....: ??C  (($$"), std::string::npos);
    EXPECT_EQ(h.state.screen.BackPlane[CellIndex(0, 0)], '1') << "no second form feed, no box";
    EXPECT_EQ(h.state.screen.BackPlane[CellIndex(5, 20)], '0');
}

// Each program is stored once in a session and only run afterwards, except the login, which
// travels with every login screen.
TEST_F(DemoThroughTheClient, StoresEachProgramOnceExceptTheLogin) {
    const auto stores = [](const std::vector<OutgoingRecord>& records, int n) {
        const std::string mark = StoreProgram(n, "").substr(0, 3);
        return records.at(0).data.find(mark) != std::string::npos;
    };
    EXPECT_TRUE(stores(app.Start(), 1));
    EXPECT_TRUE(stores(app.Answer(Pad("demo", 8) + Pad("demo", 8)), 2));
    EXPECT_TRUE(stores(app.Answer("1"), 3));
    EXPECT_FALSE(stores(app.Answer(Key(3)), 2));
    EXPECT_FALSE(stores(app.Answer("1"), 3));
    app.Answer(Key(3));
    EXPECT_TRUE(stores(app.Answer(Key(3)), 1));
}

// The auto-login of a terminal started with a user and a password answers the login screen by
// itself, and reports the host's verdict on a wrong password.
TEST_F(DemoThroughTheClient, AutoLoginAnswersTheLoginScreen) {
    const struct {
        const char* name;
        std::string user, password;
        std::optional<std::string> box;
        DemoScreen screen;
    } cases[] = {{"good", "demo", "demo", std::nullopt, DemoScreen::Menu},
                 {"wrong password", "demo", "x", "Password inválida !!!", DemoScreen::Login},
                 {"wrong user", "joao", "demo", "Usuário inválido !!!", DemoScreen::Login}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CoreHarness client;
        client.state.link.SetNumbers("001", "501");
        std::string login = Pad(c.user, 8) + Pad(c.password, 8);
        std::copy(login.begin(), login.end(), client.state.startup.LoginBuffer.begin());
        client.state.startup.AutoLogin = 1;
        DemoApplication demo(ScreenContext{{"001", "501"}, "ID"});

        client.Feed("\x01"
                    "001" +
                    demo.Start().at(0).data);
        const std::vector<test::SentFrame> sent = client.TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].payload, "001" + login);
        EXPECT_EQ(client.state.fields.FieldCount, 0) << "the login screen is never shown";

        client.Feed("\x01"
                    "001" +
                    demo.Answer(sent[0].payload.substr(3)).at(0).data);
        EXPECT_EQ(demo.Current(), c.screen);
        if (c.box) {
            ASSERT_EQ(client.frontEnd.boxes.size(), 1u);
            EXPECT_EQ(client.frontEnd.boxes[0].text, *c.box);
            EXPECT_EQ(client.disconnects, 1);
        } else {
            EXPECT_TRUE(client.frontEnd.boxes.empty());
            EXPECT_EQ(client.state.fields.FieldCount, 1);
        }
    }
}

// The events of the sessions, collected from their threads.
class Events {
public:
    void Add(const SessionEvent& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
    }
    std::vector<SessionEvent> Of(SessionEvent::Kind kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<SessionEvent> found;
        std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
                     [&](const auto& e) { return e.kind == kind; });
        return found;
    }

private:
    std::mutex mutex_;
    std::vector<SessionEvent> events_;
};

// Raw client frames over loopback: the login, the menu, a print record tagged with the
// PrinterNumber whose acknowledgement is expected and not taken for a stray keep-alive answer.
TEST(DemoSession, LogsInPrintsATestPageAndTakesItsAcknowledgement) {
    Events events;
    HostConfig config;
    config.keepAliveInterval = 1h;
    config.onEvent = [&](const SessionEvent& e) { events.Add(e); };
    HostServer server(config);
    StopSignal stop;
    FrameConnection terminal(ConnectLoopback(server.Start(0)), stop, FrameSource::Host);
    auto next = [&] {
        const Received r = terminal.Receive(5s);
        return r.status == ReceiveStatus::Frame ? r.frame.PayloadText() : std::string("<none>");
    };
    terminal.Send(EncodeClientFrame(1, "   9.0DEMO0001A      "));
    ASSERT_EQ(next(), "***001501");
    const std::string login = next();
    EXPECT_EQ(login.substr(0, 3), "001");
    EXPECT_NE(login.find("Usuario:"), std::string::npos);
    EXPECT_NE(login.find("Senha..:"), std::string::npos);

    terminal.Send(EncodeClientFrame(1, "001demo    demo    "));
    const std::string menu = next();
    EXPECT_NE(menu.find(StoreProgram(2, ProgramOf(DemoScreen::Menu).content)), std::string::npos);
    EXPECT_NE(menu.find(RunProgram(2)), std::string::npos);

    terminal.Send(EncodeClientFrame(1, "0013"));
    const std::string print = next();
    EXPECT_EQ(print, "501" + DemoPrintJob(ScreenContext{{"001", "501"}, "DEMO0001A"}));
    EXPECT_NE(next().find("enviada a impressora 501"), std::string::npos);

    terminal.Send(EncodeClientFrame(1, "501")); // the print record's acknowledgement
    terminal.Send(EncodeClientFrame(1, "001\x1b"
                                       "03"));
    EXPECT_NE(next().find("Sessao encerrada."), std::string::npos);
    EXPECT_TRUE(events.Of(SessionEvent::Kind::UnexpectedFrame).empty());
    const auto replies = events.Of(SessionEvent::Kind::ScreenReply);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].detail, "?03"); // the escape byte is not passed on to the log
}

} // namespace
} // namespace vaz::host
