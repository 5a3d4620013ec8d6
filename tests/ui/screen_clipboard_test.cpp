// Tests of the clipboard with real widgets offscreen: the dragged rectangle, its inverted cells,
// Ctrl+C and Ctrl+Insert, a field's own copy left as a line edit has it, and the safe paste.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <memory>

#include "fields/FieldList.h"
#include "screen/ScreenScale.h"
#include "support/RecordingFrontEnd.h"
#include "windows/TFrmKrn.h"
#include "windows/TKrnEdit.h"
#include "windows/TScreenView.h"

namespace vaz {
namespace {

QPoint Centre(const CellGrid& grid, int row, int col) {
    const PixelRect r = grid.Cell(row, col);
    return QPoint(r.x + r.width / 2, r.y + r.height / 2);
}

void Drag(QWidget* widget, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// A zoomed screen: the drag is read on the cells as laid out, not on the base grid.
TEST(ScreenSelection, ADragSelectsTheCellsBetweenItsEndsShownInverted) {
    auto state = std::make_unique<TerminalState>();
    state->link.LinkUp = true;
    for (auto& b : state->screen.BackPlane)
        b = '1'; // blue everywhere
    TScreenView view(*state);
    view.show();
    const CellGrid zoomed = GridForZoom(150, view.devicePixelRatioF());
    view.resize(zoomed.Width() + 10, zoomed.Bottom() + 10);
    const CellGrid grid = view.Grid();
    ASSERT_EQ(grid, zoomed);

    struct Case {
        const char* name;
        QPoint from, to;
        std::optional<CellBox> box;
    };
    const Case cases[] = {
        {"down and right", Centre(grid, 2, 3), Centre(grid, 4, 10), CellBox{2, 3, 4, 10}},
        {"up and left", Centre(grid, 9, 40), Centre(grid, 7, 30), CellBox{7, 30, 9, 40}},
        {"within one cell", Centre(grid, 5, 5), Centre(grid, 5, 5) + QPoint(2, 2), CellBox{5, 5, 5, 5}},
        {"past the edges", Centre(grid, 20, 70), QPoint(grid.Width() + 5, grid.Bottom() + 5), CellBox{20, 70, 23, 79}},
        {"from outside the cells", QPoint(grid.Width() + 3, 5), Centre(grid, 3, 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(&view, c.from, c.to);
        EXPECT_EQ(view.Selection(), c.box);
    }

    Drag(&view, Centre(grid, 2, 3), Centre(grid, 4, 10));
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = view.devicePixelRatioF();
    const auto pixel = [&](int row, int col) {
        const QPoint p = Centre(grid, row, col) * ratio;
        return shot.pixel(p) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(2, 3), 0xFFFF00u) << "blue inverted";
    EXPECT_EQ(pixel(4, 10), 0xFFFF00u);
    EXPECT_EQ(pixel(3, 7), 0xFFFF00u);
    EXPECT_EQ(pixel(1, 3), 0x0000FFu);
    EXPECT_EQ(pixel(2, 11), 0x0000FFu);
    EXPECT_EQ(pixel(5, 10), 0x0000FFu);

    QTest::mouseClick(&view, Qt::LeftButton, {}, Centre(grid, 10, 10));
    EXPECT_EQ(view.Selection(), std::nullopt) << "a click ends the selection";

    // A new screen from the host ends it too: what was selected is no longer there.
    Drag(&view, Centre(grid, 2, 3), Centre(grid, 4, 10));
    ASSERT_TRUE(view.Selection().has_value());
    state->screen.TextPlane[static_cast<size_t>(CellIndex(20, 0))] = 'X';
    EXPECT_EQ(view.Selection(), std::nullopt);
    const QImage after = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(after.pixel(Centre(grid, 3, 7) * ratio) & 0xFFFFFF, 0x0000FFu) << "nothing is shown inverted";
}

class WindowCopy : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setQuitOnLastWindowClosed(false);
        w = std::make_unique<TFrmKrn>("/nonexistent/", &boxes);
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->State().link.LinkUp = true;
        Write(1, 0, "Pedido: 4711   Cliente: Jos\xE9 da Silva");
        Write(2, 0, "Senha:");
        // A text field at row 1, column 40; a hidden field at row 2, column 7 (its secret in
        // the screen under it too, as a field that was left puts it there).
        const uint8_t text[] = {0x21, 0x48, 0x2A, 'A', '0', '0', 0x20};
        const uint8_t hidden[] = {0x22, 0x27, 0x26, 'A', '1', '0', 0x20};
        w->Core().Fields().CriaCampos(text);
        w->Core().Fields().CriaCampos(hidden);
        Write(2, 7, "segredo");
        edit = w->ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo0"));
        secret = w->ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo1"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(secret, nullptr);
        secret->SetText("segredo");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override {
        w->State().link.LinkUp = false;
        w->State().startup.CloseAllowed = 1;
        w->close();
    }
    void Write(int row, int col, const std::string& cp1252) {
        for (size_t k = 0; k < cp1252.size(); ++k)
            w->State().screen.TextPlane[static_cast<size_t>(CellIndex(row, col) + static_cast<int>(k))] =
                static_cast<uint8_t>(cp1252[k]);
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    test::RecordingFrontEnd boxes;
    std::unique_ptr<TFrmKrn> w;
    TKrnEdit* edit = nullptr;
    TKrnEdit* secret = nullptr;
};

// With cells selected, Ctrl+C and Ctrl+Insert copy them, even while a field has the focus, and
// the field is left as it was: its text, its selection and the keyboard's state.
TEST_F(WindowCopy, CtrlCAndCtrlInsertCopyTheSelectedCells) {
    edit->SetFocus();
    edit->setText(QStringLiteral("abc"));
    edit->setSelection(1, 2);
    const CellGrid grid = w->ScreenView()->Grid();
    for (const auto& [key, mods] : {std::pair{Qt::Key_C, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                    std::pair{Qt::Key_Insert, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Drag(w->ScreenView(), Centre(grid, 1, 0), Centre(grid, 2, 38));
        w->State().keys.FieldTyped = 0;
        QTest::keyClick(edit, key, mods);
        EXPECT_EQ(Clipboard(), QString::fromUtf8("Pedido: 4711   Cliente: José da Silva\nSenha:"));
        EXPECT_EQ(edit->text(), QStringLiteral("abc"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("bc"));
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(w->State().keys.FieldTyped, 0) << "the key reached the field";
    }
}

// Without cells selected (a click in the field ends that), Ctrl+C copies the field's selection
// as a line edit does; a hidden field copies nothing. The keyboard logic hears nothing of it.
TEST_F(WindowCopy, WithoutCellsSelectedCtrlCCopiesTheFieldsOwnSelection) {
    Drag(w->ScreenView(), Centre(w->ScreenView()->Grid(), 1, 0), Centre(w->ScreenView()->Grid(), 2, 20));
    ASSERT_TRUE(w->ScreenView()->Selection().has_value());
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_FALSE(w->ScreenView()->Selection().has_value());

    edit->SetFocus();
    edit->setText(QStringLiteral("abcdef"));
    edit->setSelection(2, 3);
    w->State().keys.FieldTyped = 0;
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("cde"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("cde"));
    EXPECT_EQ(w->State().keys.FieldTyped, 0);

    secret->SetFocus();
    QTest::keyClick(secret, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(secret, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("cde")) << "a hidden field copies nothing";
    EXPECT_EQ(secret->Text(), "segredo");
}

// Over a hidden field the copy has blanks, though the screen holds the secret beneath it.
TEST_F(WindowCopy, TheSelectedCellsNeverCopyAHiddenField) {
    Drag(w->ScreenView(), Centre(w->ScreenView()->Grid(), 2, 0), Centre(w->ScreenView()->Grid(), 2, 30));
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("Senha:"));
}

// Shift+Insert, Ctrl+V and the field's menu type the clipboard under the fields' rules: a digit
// field keeps the digits (a line edit's own paste would refuse the whole text), a Tab moves to the
// next field, and the '+' that transmits is only text.
TEST_F(WindowCopy, PasteTypesTheClipboardIntoTheFields) {
    FieldList& fields = w->Core().Fields();
    fields.ExcluiCampos();
    const uint8_t digits[] = {0x25, 0x2A, 0x26, 'N', '0', '0', 0x20}; // 6 digits
    const uint8_t text[] = {0x26, 0x2A, 0x2A, 'A', '0', '0', 0x20};   // 10 characters
    fields.CriaCampos(digits);
    fields.CriaCampos(text);
    w->State().link.TransmitKeyPlus = '+';
    auto* first = w->ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo0"));
    auto* second = w->ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo1"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    const auto pasteWith = [&](const char* how) {
        const std::string way(how);
        if (way == "Shift+Insert") QTest::keyClick(first, Qt::Key_Insert, Qt::ShiftModifier);
        if (way == "Ctrl+V") QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        if (way == "menu") {
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), first->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(first, &menuEvent);
            QMenu* menu = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
            ASSERT_NE(menu, nullptr);
            QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            ASSERT_NE(paste, nullptr);
            paste->trigger();
            menu->close();
        }
    };
    for (const char* how : {"Shift+Insert", "Ctrl+V", "menu"}) {
        SCOPED_TRACE(how);
        first->SetText("");
        second->SetText("");
        first->SetFocus();
        QGuiApplication::clipboard()->setText(QString::fromUtf8("12-34\tJosé+1"));
        pasteWith(how);
        EXPECT_EQ(first->Text(), "1234");
        EXPECT_EQ(second->Text(), "Jos\xE9+1");
        EXPECT_TRUE(second->hasFocus());
        EXPECT_TRUE(w->State().reply.Reply().empty()) << "the screen was transmitted";
    }
}

} // namespace
} // namespace vaz
