// Tests of the input field control with real widgets offscreen: geometry, font, '*' display,
// the typing limit, focus events, release, and the fields the main window builds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QEventLoop>
#include <memory>
#include <vector>

#include "fields/FieldList.h"
#include "screen/DisplayInterpreter.h"
#include "support/RecordingFrontEnd.h"
#include "windows/TFrmKrn.h"
#include "windows/TKrnEdit.h"
#include "windows/TScreenView.h"

namespace vaz {
namespace {

FieldControlParams Params(int row, int col, int width, int maxLength, bool hidden = false, int number = 0) {
    return FieldControlParams{number, row, col, width, maxLength, hidden};
}

// A screen view in a window of its own, shown, to hold the controls.
class FieldControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(kGridWidth, kGridBottom);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    TKrnEdit* Make(const FieldControlParams& params) {
        controls.push_back(view.Create(params));
        return static_cast<TKrnEdit*>(controls.back().get());
    }

    std::unique_ptr<TerminalState> state = std::make_unique<TerminalState>();
    TScreenView view{*state};
    std::vector<FieldControlPtr> controls;
};

TEST_F(FieldControlTest, LiesExactlyOverItsCells) {
    struct Case {
        int row, col, width;
    };
    for (const Case c : {Case{5, 10, 10}, Case{0, 0, 1}, Case{23, 70, 13}, Case{12, 79, 3}}) {
        TKrnEdit* edit = Make(Params(c.row, c.col, c.width, c.width));
        EXPECT_EQ(edit->geometry(), QRect(8 * c.col, 16 * c.row + 1, 8 * c.width, 15))
            << c.row << ',' << c.col;
        EXPECT_EQ(edit->FirstCell(), (CellPosition{c.row, c.col}));
        EXPECT_EQ(edit->parentWidget(), &view);
        EXPECT_TRUE(edit->isVisible());
    }
    EXPECT_EQ(Make(Params(24, 0, 3, 3))->FirstCell(), std::nullopt) << "a control below the grid has no cell";
}

TEST(CellFont, AdvancesExactlyOneCellPerCharacter) {
    for (bool bold : {false, true}) {
        const QFont font = TKrnEdit::CellFont(bold);
        const QFontMetricsF m(font);
        EXPECT_EQ(m.horizontalAdvance(QString(10, QLatin1Char('0'))), 10 * kCellWidth) << bold;
        EXPECT_EQ(m.horizontalAdvance(QStringLiteral("W.i,1234567890")), 14 * kCellWidth) << bold;
        EXPECT_EQ(font.bold(), bold);
        EXPECT_LE(m.height(), kCellHeight);
    }
}

// The k-th character of a field is drawn inside the field's k-th cell, also when the text fills
// every cell and the caret stands after it (the text must not scroll sideways).
TEST_F(FieldControlTest, EachCharacterSitsOnItsCell) {
    TKrnEdit* edit = Make(Params(2, 3, 12, 12));
    edit->SetText("I|I|I|I|I|I|");
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused, caret at the end" : "not focused");
        if (focused) {
            edit->SetFocus();
            edit->end(false);
        }
        const QImage shot = edit->grab().toImage();
        std::vector<int> inkColumns;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) < 128) {
                    inkColumns.push_back(x);
                    break;
                }
        ASSERT_FALSE(inkColumns.empty());
        for (int k = 0; k < 12; ++k) {
            bool inCell = false;
            for (int x : inkColumns)
                inCell |= x >= 8 * k + 1 && x <= 8 * k + 6;
            EXPECT_TRUE(inCell) << "no ink for character " << k;
        }
        for (int x : inkColumns)
            EXPECT_NE(x % 8, 0) << "ink on a cell's edge at x = " << x;
    }
}

TEST_F(FieldControlTest, HiddenFieldShowsStarsButKeepsItsText) {
    TKrnEdit* hidden = Make(Params(1, 0, 6, 6, true));
    TKrnEdit* plain = Make(Params(2, 0, 6, 6, false));
    for (TKrnEdit* e : {hidden, plain})
        e->SetText("s\xE9nha"); // code page 1252 'é'
    EXPECT_EQ(hidden->displayText(), QStringLiteral("*****"));
    EXPECT_EQ(hidden->Text(), "s\xE9nha");
    EXPECT_EQ(plain->displayText(), QString::fromUtf8("sénha"));
    EXPECT_EQ(plain->Text(), "s\xE9nha");

    hidden->SetFocus();
    QTest::keyClicks(hidden, "x");
    EXPECT_EQ(hidden->displayText(), QStringLiteral("*"));
    EXPECT_EQ(hidden->Text(), "x");
}

// The program may set a text longer than the maximum length (a formatted number); the user may
// not type past it, but may shorten an over-long text.
TEST_F(FieldControlTest, MaximumLengthLimitsTypingOnly) {
    TKrnEdit* edit = Make(Params(3, 0, 5, 4));
    edit->SetText("1.234");
    EXPECT_EQ(edit->Text(), "1.234");

    edit->SetFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(edit->Text(), "1.234") << "an over-long text cannot grow";
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "1.23");
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(edit->Text(), "1.23") << "at the limit";
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "89");
    EXPECT_EQ(edit->Text(), "1.28");

    edit->selectAll();
    QTest::keyClicks(edit, "abcdef");
    EXPECT_EQ(edit->Text(), "abcd") << "typing over a selection, then up to the limit";

    edit->setSelection(1, 2);
    QTest::keyClick(edit, Qt::Key_Z);
    EXPECT_EQ(edit->Text(), "azd") << "replacing a selection at the limit";

    edit->end(false);
    edit->insert(QStringLiteral("123"));
    EXPECT_EQ(edit->Text(), "azd") << "an insertion past the limit is refused whole";
    edit->insert(QStringLiteral("1"));
    EXPECT_EQ(edit->Text(), "azd1");
}

// Text that comes without a key press asks the field's text handler, which is told whether an
// input method composed it; what the handler refuses stays out of the field.
TEST_F(FieldControlTest, TextWithoutAKeyPressAsksTheHandlerAndSaysWhetherItWasComposed) {
    TKrnEdit* edit = Make(Params(5, 0, 6, 6, false, 3));
    struct Call {
        int field;
        std::string before, after;
        bool composed;
    };
    std::vector<Call> calls;
    bool accept = true;
    FieldEvents events;
    events.TextInput = [&](int n, const std::string& before, const std::string& after, bool composed) {
        calls.push_back({n, before, after, composed});
        return accept;
    };
    edit->Attach(events);
    edit->SetFocus();

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xc3\xa3")); // a dead tilde, then a
    QApplication::sendEvent(edit, &commit);
    edit->insert(QStringLiteral("o")); // as a paste or a drop does
    accept = false;
    QInputMethodEvent refused;
    refused.setCommitString(QStringLiteral("x"));
    QApplication::sendEvent(edit, &refused);

    EXPECT_EQ(edit->Text(), "\xE3o");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].field, 3);
    EXPECT_EQ(calls[0].before, "");
    EXPECT_EQ(calls[0].after, "\xE3");
    EXPECT_TRUE(calls[0].composed);
    EXPECT_EQ(calls[1].after, "\xE3o");
    EXPECT_FALSE(calls[1].composed) << "inserted, not composed";
    EXPECT_EQ(calls[2].after, "\xE3ox");
    EXPECT_TRUE(calls[2].composed);
}

TEST_F(FieldControlTest, FocusAndChangeReachTheHandlersExceptForWindowFocus) {
    TKrnEdit* edit = Make(Params(4, 0, 5, 5, false, 7));
    std::vector<std::string> log;
    FieldEvents events;
    events.Entrada = [&](int n) { log.push_back("Entrada " + std::to_string(n)); };
    events.Saida = [&](int n) { log.push_back("Saida " + std::to_string(n)); };
    events.Change = [&](int n) { log.push_back("Change " + std::to_string(n)); };
    edit->Attach(events);
    edit->SetText("ab");
    EXPECT_EQ(log, (std::vector<std::string>{"Change 7"}));

    struct Case {
        Qt::FocusReason reason;
        bool reported;
    };
    for (const Case c :
         {Case{Qt::TabFocusReason, true}, Case{Qt::OtherFocusReason, true}, Case{Qt::MouseFocusReason, true},
          Case{Qt::ActiveWindowFocusReason, false}, Case{Qt::PopupFocusReason, false}}) {
        log.clear();
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(edit, &in);
        QApplication::sendEvent(edit, &out);
        const std::vector<std::string> expected =
            c.reported ? std::vector<std::string>{"Entrada 7", "Saida 7"} : std::vector<std::string>{};
        EXPECT_EQ(log, expected) << c.reason;
    }
}

TEST_F(FieldControlTest, SetFocusSelectsTheWholeText) {
    TKrnEdit* edit = Make(Params(5, 0, 8, 8));
    edit->SetText("abc");
    edit->SetFocus();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("abc"));
}

// Releasing the focused field neither hands the focus to another field nor calls a handler; the
// widget stays, hidden, for a field of the next screen.
TEST_F(FieldControlTest, ReleaseOfTheFocusedFieldRunsNoHandler) {
    std::vector<std::string> log;
    FieldEvents events;
    events.Entrada = [&](int n) { log.push_back("Entrada " + std::to_string(n)); };
    events.Saida = [&](int n) { log.push_back("Saida " + std::to_string(n)); };
    TKrnEdit* first = Make(Params(6, 0, 4, 4, false, 0));
    TKrnEdit* second = Make(Params(7, 0, 4, 4, false, 1));
    first->Attach(events);
    second->Attach(events);
    first->SetFocus();
    ASSERT_TRUE(first->hasFocus());
    log.clear();

    QPointer<TKrnEdit> gone = first;
    controls[0].reset();
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_FALSE(second->hasFocus());
    EXPECT_FALSE(gone->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(gone.isNull());
    EXPECT_EQ(view.PooledControls(), 1u);
}

// A released control made into another field's control is in every way a new one: what the old
// field had (text, undo history, '*' display, limit, place, handlers) is gone.
TEST_F(FieldControlTest, AReusedControlKeepsNothingOfItsLastField) {
    struct Case {
        bool hiddenBefore, hiddenAfter;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.hiddenBefore ? "hidden, then shown" : "shown, then hidden");
        int oldCalls = 0;
        FieldEvents old;
        old.Change = [&](int) { ++oldCalls; };
        old.Tecla = [&](int, uint8_t key, bool) { ++oldCalls; return key; };
        TKrnEdit* first = Make(Params(3, 0, 4, 4, c.hiddenBefore, 0));
        first->Attach(old);
        first->SetFocus();
        QTest::keyClicks(first, QStringLiteral("abcd"));
        ASSERT_EQ(first->text(), QStringLiteral("abcd"));
        ASSERT_TRUE(first->isUndoAvailable());
        const uint64_t life = first->Generation();
        controls.clear();

        TKrnEdit* next = Make(Params(9, 20, 6, 6, c.hiddenAfter, 5));
        ASSERT_EQ(next, first) << "the released control is the one reused";
        EXPECT_NE(next->Generation(), life);
        oldCalls = 0;
        EXPECT_TRUE(next->text().isEmpty());
        EXPECT_FALSE(next->isUndoAvailable());
        EXPECT_FALSE(next->isModified());
        EXPECT_EQ(next->echoMode(), c.hiddenAfter ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(next->geometry(), QRect(8 * 20, 16 * 9 + 1, 8 * 6, 15));
        EXPECT_EQ(next->objectName(), QStringLiteral("Campo5"));
        EXPECT_EQ(next->Params().number, 5);
        EXPECT_TRUE(next->isVisible());
        // The new limit holds, through the validator, and the old handlers hear nothing.
        next->SetFocus();
        QTest::keyClicks(next, QStringLiteral("12345678"));
        EXPECT_EQ(next->text(), QStringLiteral("123456"));
        EXPECT_EQ(oldCalls, 0);
        controls.clear();
    }
}

// A key handler that waits (a box) serves the event loop: a record handled meanwhile may replace
// the form, and the control that took the key may come back as a field of the new form. The key
// then belongs to no field: the new field neither shows it nor hears of it.
TEST_F(FieldControlTest, AKeyWhoseFormWasReplacedWhileItWaitedReachesNoFieldOfTheNewForm) {
    std::vector<std::string> heard;
    FieldEvents newForm;
    newForm.Change = [&](int n) { heard.push_back("Change " + std::to_string(n)); };
    newForm.Tecla = [&](int n, uint8_t, bool) {
        heard.push_back("Tecla " + std::to_string(n));
        return uint8_t{0};
    };
    TKrnEdit* replacement = nullptr;
    FieldEvents oldForm;
    oldForm.Tecla = [&](int, uint8_t key, bool) {
        // The box: a nested event loop, during which the host's next screen arrives.
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
            controls.clear();
            replacement = Make(Params(4, 10, 8, 8, false, 0));
            replacement->Attach(newForm);
            box.quit();
        });
        box.exec();
        return key; // the old form's handler accepted the key before the box
    };
    TKrnEdit* first = Make(Params(4, 10, 8, 8, false, 0));
    first->Attach(oldForm);
    first->SetFocus();
    heard.clear();

    QTest::keyClick(first, Qt::Key_A);
    ASSERT_NE(replacement, nullptr);
    ASSERT_EQ(replacement, first) << "the fault shows only when the control is reused";
    EXPECT_TRUE(replacement->text().isEmpty());
    EXPECT_TRUE(heard.empty()) << heard.front();
}

// The main window's terminal builds its fields as these controls, over the screen view.
TEST(MainWindowFields, FieldsAreControlsOverTheScreenAndGoWithLimpaTela) {
    test::RecordingFrontEnd boxes;
    TFrmKrn w("/nonexistent/", &boxes);
    FieldList& fields = w.Core().Fields();
    const uint8_t numeric[] = {0x20 + 3, 0x20 + 0, 0x1F + 4, '0', '0', '0', 0x20};
    const uint8_t text[] = {0x25, 0x2A, 0x29, 'A', '1', '0', 0x20};
    fields.CriaCampos(numeric);
    fields.CriaCampos(text);

    auto* edit = qobject_cast<TKrnEdit*>(w.ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo1")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(80, 81, 80, 15));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    // A formatted number longer than the field's maximum length is shown whole.
    ScreenModel& screen = w.State().screen;
    for (int i = 0; i < 4; ++i)
        screen.TextPlane[static_cast<size_t>(CellIndex(3, i))] = static_cast<uint8_t>('1' + i);
    fields.ReloadFromScreen();
    EXPECT_EQ(fields.Control(0)->Text(), "1.234");

    QPointer<TKrnEdit> gone = edit;
    w.Core().Display().Display(12); // the form feed clears the screen and its fields
    EXPECT_EQ(fields.Count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Off the screen, kept for the next form's fields.
    ASSERT_FALSE(gone.isNull());
    EXPECT_FALSE(gone->isVisible());
    EXPECT_EQ(w.ScreenView()->PooledControls(), 2u);
}

} // namespace
} // namespace vaz
