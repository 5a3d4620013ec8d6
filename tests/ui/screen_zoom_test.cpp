// Tests of the zoomed screen with real widgets offscreen, at the device pixel ratio the test runs
// at (ctest runs this file at QT_SCALE_FACTOR 1, 1.25, 1.5 and 2): cells on whole device pixels,
// glyphs inside their cells, field controls over their cells, and the zoom keys of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fields/FieldList.h"
#include "screen/ScreenScale.h"
#include "station/ProfileFile.h"
#include "support/RecordingFrontEnd.h"
#include "windows/TFrmKrn.h"
#include "windows/TKrnEdit.h"
#include "windows/TScreenView.h"

namespace vaz {
namespace {

constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);

QRgb Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// A cell's pixels in the grabbed image, whose pixels are device pixels.
struct DeviceRect {
    int x, y, width, height;
};
DeviceRect OnDevice(const PixelRect& r, double ratio) {
    const auto d = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return {d(r.x), d(r.y), d(r.x + r.width) - d(r.x), d(r.y + r.height) - d(r.y)};
}

// Pixels of `r` that are not `colour`.
int Foreign(const QImage& image, const DeviceRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += Rgb(image, x, y) != (colour & 0xFFFFFF);
    return n;
}

class ZoomedScreen : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        view.show();
        ratio = view.devicePixelRatioF();
        grid = GridForZoom(GetParam(), ratio);
        // The room a window of this zoom gives its screen: the cells and a margin of less than one cell.
        view.resize(grid.Width() + 18, grid.Bottom() + 30);
        state->link.LinkUp = true;
    }
    void Put(int row, int col, uint8_t ch, uint8_t fore, uint8_t back) {
        const size_t i = static_cast<size_t>(CellIndex(row, col));
        state->screen.TextPlane[i] = ch;
        state->screen.ForePlane[i] = fore;
        state->screen.BackPlane[i] = back;
    }
    QImage Shot() {
        const QPixmap pixmap = view.grab();
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<TerminalState> state = std::make_unique<TerminalState>();
    TScreenView view{*state};
    double ratio = 1;
    CellGrid grid;
};

// Cells of alternating colours: each fills exactly its own device pixels, with no blended edge
// (a cell edge between device pixels would blend the two colours), at every zoom.
TEST_P(ZoomedScreen, EveryCellFillsWholeDevicePixels) {
    ASSERT_EQ(view.Grid(), grid);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            Put(r, c, 0, '7', (r + c) % 2 ? '1' : '4');
    const QImage shot = Shot();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const DeviceRect d = OnDevice(grid.Cell(r, c), ratio);
            ASSERT_EQ(Foreign(shot, d, (r + c) % 2 ? kBlue : kRed), 0) << r << "," << c;
        }
}

// Characters painted in runs stay in their own cells: a full row of bars (a drift of a fraction
// of a pixel per character would leave the last cells empty or put ink on their edges) and wide,
// tall and deep glyphs beside blank cells of another colour, which must stay untouched.
TEST_P(ZoomedScreen, GlyphsStayInsideTheirCells) {
    for (int c = 0; c < kColumns; ++c)
        Put(2, c, '|', '7', '0');
    const uint8_t glyphs[] = {'M', 'W', '_', 0xC9 /* É */, 'g', 'j', '@', 0xC7 /* Ç */, 'y'};
    for (int r = 5; r <= 9; ++r)
        for (int c = 0; c < kColumns; ++c)
            Put(r, c, 0, '7', '4'); // red blank cells around the glyphs
    for (size_t k = 0; k < std::size(glyphs); ++k)
        Put(7, static_cast<int>(2 * k + 1), glyphs[k], '7', '1');
    const QImage shot = Shot();

    for (int c = 0; c < kColumns; ++c) {
        const DeviceRect d = OnDevice(grid.Cell(2, c), ratio);
        EXPECT_GT(Foreign(shot, d, kBlack), 0) << "no ink in cell " << c;
        // Neither edge column of the cell carries the bar's ink.
        EXPECT_EQ(Foreign(shot, {d.x, d.y, 1, d.height}, kBlack), 0) << "left edge of cell " << c;
        EXPECT_EQ(Foreign(shot, {d.x + d.width - 1, d.y, 1, d.height}, kBlack), 0) << "right edge of cell " << c;
    }
    for (size_t k = 0; k < std::size(glyphs); ++k) {
        const int col = static_cast<int>(2 * k + 1);
        SCOPED_TRACE(testing::Message() << "glyph " << int(glyphs[k]));
        EXPECT_GT(Foreign(shot, OnDevice(grid.Cell(7, col), ratio), kBlue), 0) << "the glyph is drawn";
        for (const auto& [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}})
            EXPECT_EQ(Foreign(shot, OnDevice(grid.Cell(7 + dr, col + dc), ratio), kRed), 0)
                << "ink in the neighbour " << dr << "," << dc;
    }
}

// A field control lies over its cells of the zoomed grid, its font fills the cell, and its k-th
// character is drawn in its k-th cell all along a long field.
TEST_P(ZoomedScreen, FieldControlsLieOverTheirCellsAndTheirCharactersInThem) {
    auto control = view.Create(FieldControlParams{0, 4, 10, 40, 40, false});
    auto* edit = static_cast<TKrnEdit*>(control.get());
    const PixelRect span = grid.Span(4, 10, 40);
    EXPECT_EQ(edit->geometry(), QRect(span.x, span.y, span.width, TKrnEdit::HeightIn(grid)));
    EXPECT_EQ(edit->FirstCell(), (CellPosition{4, 10})) << "the field's cell does not depend on the zoom";
    const QFontMetricsF metrics(edit->font());
    EXPECT_EQ(metrics.horizontalAdvance(QString(10, QLatin1Char('0'))), 10 * grid.cellWidth);
    EXPECT_LE(metrics.height(), grid.cellHeight);
    EXPECT_GE(metrics.height(), grid.cellHeight * 3 / 4) << "the font fills the cell";

    edit->SetText(std::string(20, 'I') + std::string(20, '|'));
    const QPixmap pixmap = edit->grab();
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const int cell = static_cast<int>(std::lround(grid.cellWidth * ratio));
    for (int k = 0; k < 40; ++k) {
        int ink = 0, onEdge = 0;
        for (int x = k * cell; x < (k + 1) * cell && x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) < 128) {
                    ++ink;
                    onEdge += x == k * cell || x == (k + 1) * cell - 1;
                }
        EXPECT_GT(ink, 0) << "no ink for character " << k;
        EXPECT_EQ(onEdge, 0) << "ink on an edge of cell " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomedScreen, ::testing::Values(100, 110, 125, 150, 200, 300),
                         [](const auto& info) { return std::to_string(info.param); });

// ---------------------------------------------------------------------------------------------
// The main window's zoom.

class WindowZoom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qApp->setQuitOnLastWindowClosed(false);
    }
    std::unique_ptr<TFrmKrn> Open(const std::string& lines = "") {
        QFile f(dir_.filePath(QStringLiteral("vazavovu.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString("[Parametros]\r\nLogoBmp=none.bmp\r\n" + lines));
        f.close();
        auto w = std::make_unique<TFrmKrn>(dir_.path().toStdString(), &boxes_);
        boxes_.boxes.clear(); // the missing logo
        return w;
    }
    int ProfileZoom() const {
        return ProfileFile(dir_.filePath(QStringLiteral("vazavovu.ini")).toStdString())
            .ReadInteger("Parametros", "Zoom", -1);
    }
    static void Close(TFrmKrn& w) {
        w.State().startup.CloseAllowed = 1;
        w.close();
    }

    QTemporaryDir dir_;
    test::RecordingFrontEnd boxes_;
};

// Every variant of the zoom keys zooms, in a text field of a screen where '+' transmits: the
// key reaches no field, so nothing is typed and nothing is sent. A plain '+' still transmits.
TEST_F(WindowZoom, ZoomKeysReachNoFieldWhenPlusTransmits) {
    auto w = Open();
    w->show();
    const double ratio = w->devicePixelRatioF();
    FieldList& fields = w->Core().Fields();
    const uint8_t text[] = {0x25, 0x2A, 0x29, 'A', '1', '0', 0x20};
    fields.CriaCampos(text);
    w->State().link.TransmitKeyPlus = '+';
    auto* edit = w->ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo0"));
    ASSERT_NE(edit, nullptr);
    fields.FocusField(0);

    // The steps go from the cells on show (a small screen may hold smaller ones than 150 % asks).
    w->SetZoom(150);
    QCoreApplication::processEvents();
    const int shown = w->ScreenView()->Grid().cellWidth;
    const int in = ZoomIn(150, ratio, shown), out = ZoomOut(150, ratio, shown);
    ASSERT_NE(in, 150);
    ASSERT_NE(out, 150);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int zoom; // from 150
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    const Case cases[] = {
        {Qt::Key_Plus, ctrl, in},           {Qt::Key_Plus, ctrl | shift, in},      {Qt::Key_Equal, ctrl, in},
        {Qt::Key_Plus, ctrl | pad, in},     {Qt::Key_Minus, ctrl, out},            {Qt::Key_Underscore, ctrl | shift, out},
        {Qt::Key_Minus, ctrl | pad, out},   {Qt::Key_0, ctrl, 100},                {Qt::Key_0, ctrl | pad, 100},
        {Qt::Key_ParenRight, ctrl | shift, 100},
        // Ctrl with other keys types nothing either, and leaves the zoom alone.
        {Qt::Key_Period, ctrl, 150},        {Qt::Key_5, ctrl, 150},                {Qt::Key_Asterisk, ctrl | pad, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << QKeySequence(c.key | c.mods).toString().toStdString());
        w->SetZoom(150);
        QCoreApplication::processEvents();
        QTest::keyClick(edit, c.key, c.mods);
        EXPECT_EQ(w->Zoom(), c.zoom);
        EXPECT_TRUE(edit->text().isEmpty()) << edit->text().toStdString();
        EXPECT_TRUE(w->State().reply.Reply().empty()) << "the screen was transmitted";
    }
    EXPECT_EQ(ProfileZoom(), 150);

    // The probe sees a transmission: the same field, a plain '+'.
    QTest::keyClick(edit, Qt::Key_Plus);
    EXPECT_FALSE(w->State().reply.Reply().empty());
    Close(*w);
}

// Zooming grows the window and its cells; the fields, the logo and the message panels follow,
// the profile remembers the zoom, and a window opened later starts at it.
TEST_F(WindowZoom, TheWindowAndWhatLiesOverTheScreenFollowTheZoom) {
    auto w = Open("LogoLinha=45\r\nLogoColuna=160\r\nLogoAltura=292\r\nLogoLargura=325\r\n");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const double ratio = w->devicePixelRatioF();
    EXPECT_EQ(w->size(), QSize(658, 464));
    EXPECT_EQ(w->Zoom(), 100);
    const uint8_t text[] = {0x25, 0x2A, 0x29, 'A', '1', '0', 0x20}; // row 5, column 10, 10 cells
    w->Core().Fields().CriaCampos(text);
    auto* edit = w->ScreenView()->findChild<TKrnEdit*>(QStringLiteral("Campo0"));
    ASSERT_NE(edit, nullptr);

    const int zoom = ZoomIn(100, ratio);
    QTest::keyClick(edit, Qt::Key_Plus, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Zoom(), zoom);
    EXPECT_EQ(ProfileZoom(), zoom);
    TScreenView* view = w->ScreenView();
    const CellGrid grid = view->Grid();
    EXPECT_EQ(grid, GridFitting(view->width(), view->height(), ratio));
    const bool roomy = w->screen()->availableGeometry().width() >= w->frameGeometry().width() &&
                       w->screen()->availableGeometry().height() >= w->frameGeometry().height();
    if (roomy) {
        EXPECT_EQ(grid, GridForZoom(zoom, ratio)) << "the window holds the zoom's cells";
    }
    const PixelRect span = grid.Span(5, 10, 10);
    EXPECT_EQ(edit->geometry(), QRect(span.x, span.y, span.width, TKrnEdit::HeightIn(grid)));
    const PixelRect logo = grid.Scale({160, 45, 325, 292});
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Image1"))->geometry(), QRect(logo.x, logo.y, logo.width, logo.height));
    const PixelRect msg = grid.Scale({137, 299, 366, 28});
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("pn_msg"))->geometry(), QRect(msg.x, msg.y, msg.width, msg.height));
    auto* edTx = w->findChild<QLineEdit*>(QStringLiteral("ed_tx"));
    EXPECT_FALSE(edTx->geometry().intersects(QRect(0, grid.top, grid.Width(), grid.Bottom() - grid.top)));
    Close(*w);
    w.reset();

    auto again = Open("Zoom=" + std::to_string(zoom) + "\r\n");
    EXPECT_EQ(again->Zoom(), zoom);
    again->show();
    QCoreApplication::processEvents();
    if (roomy) {
        EXPECT_EQ(again->ScreenView()->Grid(), GridForZoom(zoom, ratio));
    }
    QTest::keyClick(again->ScreenView(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(again->Zoom(), 100);
    EXPECT_EQ(again->size(), QSize(658, 464).expandedTo(again->minimumSizeHint())) << "back to the window of 100 %";
    EXPECT_EQ(ProfileZoom(), 100);
    EXPECT_TRUE(boxes_.boxes.empty());
    Close(*again);
}

TEST_F(WindowZoom, AProfileZoomOutOfRangeIsBroughtIntoIt) {
    struct Case {
        const char* line;
        int zoom;
    };
    for (const Case c : {Case{"", 100}, Case{"Zoom=abc\r\n", 100}, Case{"Zoom=20\r\n", 100}, Case{"Zoom=9999\r\n", 400},
                         Case{"Zoom=125\r\n", 125}}) {
        auto w = Open(c.line);
        EXPECT_EQ(w->Zoom(), c.zoom) << c.line;
    }
}

} // namespace
} // namespace vaz
