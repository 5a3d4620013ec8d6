// The client against a scripted host and the demo host, typed into with Qt's key simulation: the
// exact replies that reach the host, the screen stack with typed values, focus, auto-login, help.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <variant>

#include "ClientFixture.h"
#include "DemoPrograms.h"
#include "DemoScreens.h"
#include "DisplayStream.h"
#include "FormField.h"
#include "HostServer.h"
#include "ScriptedHost.h"
#include "station/ProfileFile.h"
#include "windows/TFrmHelp.h"
#include "windows/TKrnEdit.h"
#include "support/CaseName.h"
#include "support/SessionReplay.h"

namespace vaz::test {
namespace {

using ::vaz::test::PrintTo;

using namespace std::chrono_literals;
using host::FormField;
using host::ScriptedHost;

// One thing the user does: type characters, or press (and release) one key.
struct Act {
    std::string text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
Act T(std::string text) {
    return {std::move(text)};
}
Act K(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {"", key, modifiers};
}

std::string Pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

class EndToEnd : public ::testing::Test {
protected:
    // A client whose profile enables the transmit keys asked for.
    std::unique_ptr<Client> NewClient(uint16_t port, bool esc = true, bool plus = false) {
        auto client = std::make_unique<Client>(port, locks_.path().toStdString());
        ProfileFile profile(client->State().startup.ExeDir + "vazavovu.ini");
        profile.WriteBool("Parametros", "TeclaEsc", esc);
        profile.WriteBool("Parametros", "TeclaMais", plus);
        profile.Flush();
        client->window->show();
        client->window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(client->window.get()));
        return client;
    }

    // Connects to the scripted host, numbers the terminal 007 and runs a program made of `fields`
    // (with `extra` display bytes before them); waits until the first field has the focus.
    std::unique_ptr<Client> ShowForm(ScriptedHost& host, const std::vector<FormField>& fields,
                                     bool esc = true, bool plus = false, const std::string& extra = "") {
        auto client = NewClient(host.Port(), esc, plus);
        EXPECT_TRUE(client->window->Conecta());
        EXPECT_TRUE(host.WaitForClient(5s));
        EXPECT_TRUE(host.NextClientFrame(5s).has_value()); // the identification
        host.SendRecord(1, "***007507");
        host.SendRecord(1, "007" + host::StoreProgram(1, Program(fields, extra)) + host::RunProgram(1));
        EXPECT_TRUE(WaitFor([&] { return Focused() != nullptr && Focused() == Field(*client, 0); }));
        return client;
    }

    static std::string Program(const std::vector<FormField>& fields, const std::string& extra) {
        std::string bytes = "\f" + extra;
        for (const FormField& f : fields)
            bytes += host::FieldDescriptor(f.row, f.column, f.length, f.type, f.hidden, f.autoAdvance);
        return bytes;
    }

    static TKrnEdit* Focused() { return qobject_cast<TKrnEdit*>(QApplication::focusWidget()); }

    // The live control of field n (a released one may wait for deletion under the same name).
    static TKrnEdit* Field(Client& client, int n) {
        for (TKrnEdit* edit : client.window->findChildren<TKrnEdit*>(QStringLiteral("Campo%1").arg(n)))
            if (edit->isVisible()) return edit;
        return nullptr;
    }
    static std::string TextOf(TKrnEdit* edit) { return edit ? edit->text().toStdString() : "<no field>"; }

    // Each character goes to whichever field has the focus when it is typed, as a user's would.
    static void Do(const std::vector<Act>& acts) {
        for (const Act& act : acts) {
            if (act.key != Qt::Key_unknown) {
                QWidget* target = QApplication::focusWidget();
                ASSERT_NE(target, nullptr) << "no widget has the focus";
                QTest::keyClick(target, act.key, act.modifiers);
                continue;
            }
            for (const char c : act.text) {
                QWidget* target = QApplication::focusWidget();
                ASSERT_NE(target, nullptr) << "no widget has the focus";
                QTest::keyClick(target, c);
            }
        }
    }

    // The payload of the client's next frame, or a note that none came.
    static std::string NextReply(ScriptedHost& host) {
        const auto frame = host.NextClientFrame(5s);
        if (!frame) return "<no frame>";
        if (frame->kind != 1) return "<kind " + std::to_string(frame->kind) + ">";
        return frame->PayloadText();
    }

    QTemporaryDir locks_;
};

struct TypingCase {
    const char* name;
    std::vector<FormField> fields;
    std::vector<Act> acts;
    std::string reply; // after the terminal number
    bool esc = true;
    bool plus = false;
};

class Typing : public EndToEnd, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, ReachesTheHostAsTheExactReply) {
    const TypingCase& c = GetParam();
    ScriptedHost host;
    auto client = ShowForm(host, c.fields, c.esc, c.plus);
    Do(c.acts);
    EXPECT_EQ(NextReply(host), "007" + c.reply);
    EXPECT_TRUE(client->boxes.boxes.empty());
}

const FormField kNumber10_2{2, 10, 10, '2'};
const FormField kText5{4, 10, 5, 'X'};

INSTANTIATE_TEST_SUITE_P(
    Cases, Typing,
    testing::Values(
        TypingCase{"number_then_text",
                   {kNumber10_2, kText5},
                   {T("1234,5"), K(Qt::Key_Return), T("ABC"), K(Qt::Key_Escape)},
                   "0000123450ABC  "},
        TypingCase{"transmit_inside_a_number_being_edited",
                   {kText5, kNumber10_2},
                   {T("ABC"), K(Qt::Key_Return), T("1234,5"), K(Qt::Key_Escape)},
                   "ABC  0000123450"},
        TypingCase{"empty_fields", {{2, 10, 6, '0'}, {4, 10, 4, 'X'}}, {K(Qt::Key_Escape)}, "000000    "},
        TypingCase{"a_fraction_keeps_every_digit", {{2, 10, 2, '2'}}, {T(",5"), K(Qt::Key_Escape)}, "050"},
        TypingCase{
            "point_is_the_decimal_separator", {{2, 10, 5, '2'}}, {T("1.5"), K(Qt::Key_Escape)}, "00150"},
        TypingCase{"number_refuses_a_fourth_integer_digit",
                   {{2, 10, 5, '2'}},
                   {T("1234"), K(Qt::Key_Escape)},
                   "12300"},
        TypingCase{
            "digit_field_refuses_letters", {{2, 10, 5, 'N'}}, {T("1a2b,3"), K(Qt::Key_Escape)}, "00123"},
        TypingCase{"hidden_field_sends_its_real_text",
                   {{2, 10, 8, 'X', true}},
                   {T("segredo"), K(Qt::Key_Escape)},
                   "segredo "},
        TypingCase{"text_field_advances_when_full",
                   {{2, 10, 3, 'X', false, true}, {4, 10, 3, 'X'}},
                   {T("abcdef"), K(Qt::Key_Escape)},
                   "abcdef"},
        TypingCase{"numeric_field_never_advances",
                   {{2, 10, 3, '0', false, true}, {4, 10, 2, 'X'}},
                   {T("123x"), K(Qt::Key_Escape)},
                   "123  "},
        TypingCase{"enter_on_the_last_field_wraps_to_the_first",
                   {{2, 10, 3, 'X'}, {4, 10, 3, 'X'}},
                   // entering a field selects its text: "c" types over the "a"
                   {T("a"), K(Qt::Key_Return), T("b"), K(Qt::Key_Return), T("c"), K(Qt::Key_Escape)},
                   "c  b  "},
        TypingCase{"arrows_move_between_fields",
                   {{2, 10, 3, 'X'}, {4, 10, 3, 'X'}},
                   {K(Qt::Key_Down), T("b"), K(Qt::Key_Up), T("a"), K(Qt::Key_Escape)},
                   "a  b  "},
        TypingCase{"f3_sends_no_field",
                   {kText5},
                   {T("abc"), K(Qt::Key_F3)},
                   "\x1b"
                   "03"},
        TypingCase{"shift_f3_is_f3",
                   {kText5},
                   {K(Qt::Key_F3, Qt::ShiftModifier)},
                   "\x1b"
                   "03"},
        TypingCase{"f12",
                   {kText5},
                   {K(Qt::Key_F12)},
                   "\x1b"
                   "12"},
        TypingCase{"plus_only_escape_is_no_transmit_key",
                   {kText5},
                   {T("a"), K(Qt::Key_Escape), T("b+")},
                   "ab   ",
                   false,
                   true},
        TypingCase{"both_keys_plus_transmits", {kText5}, {T("ab+")}, "ab   ", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, HiddenFieldShowsStars) {
    ScriptedHost host;
    auto client = ShowForm(host, {{2, 10, 8, 'X', true}});
    Do({T("abc")});
    EXPECT_EQ(TextOf(Field(*client, 0)), "abc");
    EXPECT_EQ(Field(*client, 0)->displayText().toStdString(), "***");
}

// Text that arrives without a key press (a paste, an input method's commit) meets the rules of
// typing: what the field's kind refuses, what code page 1252 cannot carry and what would overflow
// a number are refused whole.
TEST_F(EndToEnd, PastedAndComposedTextMeetTheRulesOfTyping) {
    ScriptedHost host;
    auto client = ShowForm(host, {{2, 10, 5, 'N'}, {4, 10, 5, '2'}, {6, 10, 6, 'X'}});
    const auto paste = [&](int field, const char* text) {
        TKrnEdit* edit = Field(*client, field);
        edit->SetText("");
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        edit->paste();
        return TextOf(edit);
    };
    const auto compose = [&](int field, const char* text) {
        TKrnEdit* edit = Field(*client, field);
        edit->SetText("");
        edit->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(text));
        QApplication::sendEvent(edit, &commit);
        return TextOf(edit);
    };
    EXPECT_EQ(paste(0, "12a"), "") << "a letter in a digit field";
    EXPECT_EQ(paste(0, "123"), "123");
    EXPECT_EQ(paste(1, "1234,5"), "") << "four integer digits where three fit";
    EXPECT_EQ(paste(1, "123,45"), "123,45");
    EXPECT_EQ(paste(2, "caf\xc3\xa9"), "caf\xc3\xa9") << "code page 1252 has it";
    EXPECT_EQ(paste(2, "\xc5\x9d"), "") << "code page 1252 has no place for it";
    EXPECT_EQ(paste(2, "a\tb"), "") << "a control character is never text";
    EXPECT_EQ(compose(0, "7x"), "");
    EXPECT_EQ(compose(2, "\xc3\xa3o"), "\xc3\xa3o");
}

// Characters an input method composes (a dead key and a letter) are typing: the field they fill
// hands the focus on by itself, and they reach the host in code page 1252.
TEST_F(EndToEnd, ComposedCharactersFillAFieldTowardsAutoAdvance) {
    ScriptedHost host;
    auto client = ShowForm(host, {{2, 10, 3, 'X', false, true}, {4, 10, 2, 'X'}});
    const auto compose = [](const char* utf8) {
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(utf8));
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    };
    for (const char* composed : {"\xc3\xa3", "\xc3\xa9", "\xc3\xa7"})
        compose(composed);
    EXPECT_EQ(Focused(), Field(*client, 1));
    Do({T("z"), K(Qt::Key_Escape)});
    EXPECT_EQ(NextReply(host), "007\xE3\xE9\xE7z ");
}

// The host saves the screen, draws a pop-up with its own field, then puts the screen back: the
// typed values return, and the focus lands on the field the user was in.
TEST_F(EndToEnd, SaveAndRestoreKeepTypedValuesAndTheFocus) {
    ScriptedHost host;
    auto client = ShowForm(host, {kText5, kNumber10_2, {6, 10, 4, 'X'}});
    Do({T("ABC"), K(Qt::Key_Return), T("1234,5"), K(Qt::Key_Escape)});
    ASSERT_EQ(NextReply(host), "007ABC  0000123450    ");

    host::DisplayStream popUp;
    popUp.Box(10, 20, 4, 30, '0', '6').TextAt(11, 22, "Confirma?");
    host.SendRecord(1, "007" + host::SaveScreen() +
                           host::StoreProgram(2, popUp.Bytes() + host::FieldDescriptor(12, 22, 1, 'X')) +
                           host::RunProgram(2));
    ASSERT_TRUE(
        WaitFor([&] { return client->State().fields.FieldCount == 1 && Focused() == Field(*client, 0); }));
    EXPECT_EQ(Field(*client, 1), nullptr);

    host.SendRecord(1, "007" + host::RestoreScreen());
    ASSERT_TRUE(WaitFor([&] { return client->State().fields.FieldCount == 3; }));
    ASSERT_TRUE(WaitFor([&] { return Focused() != nullptr && Focused() == Field(*client, 1); }));
    EXPECT_EQ(TextOf(Field(*client, 0)), "ABC");
    EXPECT_EQ(TextOf(Field(*client, 1)), "1234,50"); // the editing text: the field has the focus
    EXPECT_EQ(client->Row(11).find("Confirma?"), std::string::npos) << "the planes come back as saved";
    Do({K(Qt::Key_Escape)});
    EXPECT_EQ(NextReply(host), "007ABC  0000123450    ");
}

// Alt+H shows the help window and waits for it; a record that arrives meanwhile is handled, and
// Enter in the help closes it.
TEST_F(EndToEnd, AltHOpensTheHelpWhileRecordsGoOnBeingHandled) {
    ScriptedHost host;
    auto client = NewClient(host.Port());
    client->window->OwnHelpWindow(); // as main() does: made when the host's help first arrives
    ASSERT_TRUE(client->window->Conecta());
    ASSERT_TRUE(host.WaitForClient(5s));
    ASSERT_TRUE(host.NextClientFrame(5s));
    host.SendRecord(1, "***007507");
    host.SendRecord(1, "007" + host::HelpText({"linha um", "linha dois"}) +
                           host::StoreProgram(1, Program({kText5}, "")) + host::RunProgram(1));
    ASSERT_TRUE(WaitFor([&] { return Focused() != nullptr && Focused() == Field(*client, 0); }));
    TFrmHelp* help = client->window->FrmHelp();
    ASSERT_NE(help, nullptr);

    bool waiting = false, shownWhileWaiting = false, drawnWhileWaiting = false;
    QTimer::singleShot(0, [&] {
        shownWhileWaiting = waiting && help->isVisible();
        host.SendRecord(1, "007" + host::DisplayStream().TextAt(20, 0, "CHEGOU DURANTE O HELP").Bytes());
        drawnWhileWaiting = WaitFor([&] { return client->Row(20).starts_with("CHEGOU DURANTE O HELP"); });
        QTest::keyClick(help->mm_help(), Qt::Key_Return);
        if (help->isVisible()) help->close(); // never leave the key handler waiting
    });
    waiting = true;
    QTest::keyClick(Focused(), Qt::Key_H, Qt::AltModifier);
    waiting = false;
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_TRUE(drawnWhileWaiting);
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(client->State().keys.HelpOpen, 0);
    EXPECT_EQ(help->mm_help()->toPlainText().toStdString(), "linha um\nlinha dois");
    EXPECT_EQ(TextOf(Field(*client, 0)), "") << "Alt+H typed nothing";
}

// The demo host's events, collected from its sessions' threads.
class HostEvents {
public:
    void Add(const host::SessionEvent& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (e.kind == host::SessionEvent::Kind::ScreenReply) replies_.push_back(e.detail);
    }
    std::vector<std::string> Replies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return replies_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> replies_;
};

class DemoHost : public EndToEnd {
protected:
    void SetUp() override {
        host::HostConfig config;
        config.onEvent = [this](const host::SessionEvent& e) { events.Add(e); };
        server.emplace(config);
        port = server->Start();
    }
    bool ScreenShows(Client& client, int row, const std::string& text) {
        return WaitFor([&] { return client.Row(row).find(text) != std::string::npos; });
    }

    HostEvents events;
    std::optional<host::HostServer> server;
    uint16_t port = 0;
};

TEST_F(DemoHost, AutoLoginAnswersTheLoginScreen) {
    auto client = NewClient(port);
    const std::string login = "demo    demo    ";
    std::copy(login.begin(), login.end(), client->State().startup.LoginBuffer.begin());
    ASSERT_TRUE(client->window->ConnectAsAutoLogin());
    ASSERT_TRUE(ScreenShows(*client, 5, "1 - Pedido de venda"));
    EXPECT_EQ(events.Replies(), std::vector<std::string>{login});
    EXPECT_TRUE(client->boxes.boxes.empty());
    client->State().startup.AutoLogin = 0; // the test ends the connection, not the program
}

// A session with the demo host traced through VAZAVOVU_TRACE: the file holds no password, is
// private, and replays clean against the core.
TEST_F(DemoHost, ATracedSessionHidesThePasswordAndReplaysClean) {
    server.reset();
    host::HostConfig config;
    config.demoPassword = "Pw9x!k2";
    server.emplace(config);
    port = server->Start();
    QTemporaryDir dir;
    const std::string tracePath = dir.path().toStdString() + "/session.trace";
    ::setenv("VAZAVOVU_TRACE", tracePath.c_str(), 1);
    auto client = NewClient(port);
    ::unsetenv("VAZAVOVU_TRACE");
    const std::string login = "demo    Pw9x!k2 ";
    std::copy(login.begin(), login.end(), client->State().startup.LoginBuffer.begin());
    ASSERT_TRUE(client->window->ConnectAsAutoLogin());
    ASSERT_TRUE(ScreenShows(*client, 5, "1 - Pedido de venda"));
    client->State().startup.AutoLogin = 0;
    client->window->Desconecta();
    client.reset();

    std::ifstream in(tracePath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The demo host itself shows its demonstration login on the login screen, so the password
    // may stand in a host record; nothing the client wrote or noted holds it.
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("R ")) EXPECT_EQ(line.find("Pw9x!k2"), std::string::npos) << line;
    EXPECT_NE(bytes.find("! autologin \"demo\" \"*******\""), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(tracePath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ReplaySession(tracePath);
    if (HasFailure()) std::cerr << bytes;
}

// A session typed by hand, traced: the login with its hidden password, the order form filled in
// with a caret moved back, a click into a field and an input method's text, the transmission.
// The file replays clean, and the password typed appears nowhere in it but where the demo host
// itself shows it.
TEST_F(DemoHost, ATracedSessionWithTypingReplaysCleanWithoutThePassword) {
    server.reset();
    host::HostConfig config;
    config.demoPassword = "Pw9x!k2";
    config.onEvent = [this](const host::SessionEvent& e) { events.Add(e); };
    server.emplace(config);
    port = server->Start();
    QTemporaryDir dir;
    const std::string tracePath = dir.path().toStdString() + "/typed.trace";
    ::setenv("VAZAVOVU_TRACE", tracePath.c_str(), 1);
    auto client = NewClient(port);
    ::unsetenv("VAZAVOVU_TRACE");
    ASSERT_TRUE(client->window->Conecta());
    ASSERT_TRUE(WaitFor([&] { return Focused() != nullptr && Focused() == Field(*client, 0); }));
    Do({T("demo"), K(Qt::Key_Return), T("Pw9x!k2"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, host::kMessageRow, "Bem-vindo, demo."));
    ASSERT_TRUE(WaitFor([&] { return Focused() == Field(*client, 0); }));
    Do({T("1"), K(Qt::Key_Escape)});
    ASSERT_TRUE(
        WaitFor([&] { return client->State().fields.FieldCount == 5 && Focused() == Field(*client, 0); }));
    Do({T("000123Caneta"), K(Qt::Key_Return), T("3"), K(Qt::Key_Return), T("1234,5"), K(Qt::Key_Return),
        T("urgnte"), K(Qt::Key_Left), K(Qt::Key_Left), K(Qt::Key_Left), T("e")});
    TKrnEdit* quantity = Field(*client, 2);
    QTest::mouseClick(quantity, Qt::LeftButton, Qt::NoModifier, QPoint(quantity->width() - 2, 4));
    ASSERT_EQ(Focused(), quantity);
    Do({K(Qt::Key_Backspace), T("4")});
    TKrnEdit* notes = Field(*client, 4);
    QTest::mouseClick(notes, Qt::LeftButton, Qt::NoModifier, QPoint(notes->width() - 2, 4));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("!"));
    QApplication::sendEvent(notes, &commit);
    Do({K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, 11, "Total ...: 4.938,00"));
    ASSERT_FALSE(events.Replies().empty());
    EXPECT_EQ(events.Replies().back(),
              "000123" + Pad("Caneta", 20) + "00004" + "0000123450" + Pad("urgente!", 30));
    ASSERT_TRUE(
        WaitFor([&] { return client->State().fields.FieldCount == 1 && Focused() == Field(*client, 0); }));
    Do({T("n"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, host::kMessageRow, "Pedido nao confirmado"));
    ASSERT_TRUE(WaitFor([&] { return client->State().fields.FieldCount == 5; }));
    Do({K(Qt::Key_F3)});
    ASSERT_TRUE(ScreenShows(*client, 5, "1 - Pedido de venda"));
    // Disconnected, reset to idle, and connected again: one connection after the other in the file.
    client->window->Desconecta();
    ASSERT_TRUE(WaitFor([&] { return client->Row(5).find("1 - Pedido de venda") == std::string::npos; }));
    ASSERT_TRUE(client->window->Conecta());
    ASSERT_TRUE(WaitFor([&] { return Focused() != nullptr && Focused() == Field(*client, 0); }));
    Do({T("demo"), K(Qt::Key_Return), T("Pw9x!k2"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, host::kMessageRow, "Bem-vindo, demo."));
    client->window->Desconecta();
    client.reset();

    std::ifstream in(tracePath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReplaySession(tracePath);
    if (HasFailure()) std::cerr << bytes;
    // The demo host writes its demonstration login on the login screen; past that, no trace of it.
    for (size_t at; (at = bytes.find("senha Pw9x!k2")) != std::string::npos;)
        bytes.erase(at, 13);
    EXPECT_EQ(bytes.find("Pw9x!k2"), std::string::npos);
    EXPECT_NE(bytes.find("K \"*\""), std::string::npos) << "the password's keys are in the file, as '*'";
}

// What a newcomer does: log in, open the order form, fill it in (the customer code advances by
// itself), see the total on the pop-up, go back to the form with its values, and to the menu.
TEST_F(DemoHost, AnOrderFromLoginToTheConfirmationAndBack) {
    auto client = NewClient(port);
    ASSERT_TRUE(client->window->Conecta());
    ASSERT_TRUE(WaitFor([&] { return Focused() != nullptr && Focused() == Field(*client, 0); }));
    ASSERT_NE(client->Row(7).find("Usuario:"), std::string::npos);

    Do({T("demo"), K(Qt::Key_Return), T("errada"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, host::kMessageRow, "... Password invalida ..."));
    ASSERT_TRUE(WaitFor([&] { return Focused() == Field(*client, 0); }));
    Do({T("demo"), K(Qt::Key_Return), T("demo"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, host::kMessageRow, "Bem-vindo, demo."));
    ASSERT_TRUE(WaitFor([&] { return Focused() == Field(*client, 0); }));

    Do({T("1"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, 4, "Cliente ....:"));
    ASSERT_TRUE(
        WaitFor([&] { return client->State().fields.FieldCount == 5 && Focused() == Field(*client, 0); }));
    Do({T("000123Caneta"), K(Qt::Key_Return), T("3"), K(Qt::Key_Return), T("1234,5"), K(Qt::Key_Return),
        T("urgente"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, 11, "Total ...: 3.703,50"));
    EXPECT_EQ(events.Replies().back(),
              "000123" + Pad("Caneta", 20) + "00003" + "0000123450" + Pad("urgente", 30));

    ASSERT_TRUE(
        WaitFor([&] { return client->State().fields.FieldCount == 1 && Focused() == Field(*client, 0); }));
    Do({T("n"), K(Qt::Key_Escape)});
    ASSERT_TRUE(ScreenShows(*client, host::kMessageRow, "Pedido nao confirmado"));
    ASSERT_TRUE(WaitFor([&] { return client->State().fields.FieldCount == 5; }));
    EXPECT_EQ(TextOf(Field(*client, 1)), "Caneta");
    EXPECT_EQ(TextOf(Field(*client, 2)), "3");
    EXPECT_EQ(TextOf(Field(*client, 3)), "1.234,50");

    Do({K(Qt::Key_F3)});
    ASSERT_TRUE(ScreenShows(*client, 5, "1 - Pedido de venda"));
    EXPECT_TRUE(client->boxes.boxes.empty());
}

} // namespace
} // namespace vaz::test
