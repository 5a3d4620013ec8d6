// The screen area of the main window and its painting of the screen model.
#include "windows/TScreenView.h"

#include <QPainter>
#include <QPalette>

#include "link/Cp1252.h"
#include "screen/CellGeometry.h"

namespace vaz {
namespace {

// The eight colours of the host's colour codes '0' to '7'; green is the only half-intensity one.
constexpr QRgb kCodeColours[8] = {qRgb(0, 0, 0),   qRgb(0, 0, 255),   qRgb(0, 128, 0),   qRgb(0, 255, 255),
                                  qRgb(255, 0, 0), qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255)};

QColor CodeColour(uint8_t code, QRgb otherwise) {
    return QColor(code >= '0' && code <= '7' ? kCodeColours[code - '0'] : otherwise);
}

QFont CellFont() {
    // A pixel size rather than points: the cell is 8 x 16 pixels whatever the display's DPI.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

} // namespace

TScreenView::TScreenView(const TerminalState& state, QWidget* parent)
    : QWidget(parent), state_(state), cellFont_(CellFont()) {
    setMinimumSize(kGridWidth, kGridBottom);
    setAutoFillBackground(true);
    SetBackground(0x000000);
}

void TScreenView::SetBackground(uint32_t rgb) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(QRgb(rgb)));
    setPalette(p);
    update();
}

uint32_t TScreenView::Background() const {
    return palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
}

void TScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FormPaint(painter);
}

void TScreenView::FormPaint(QPainter& painter) {
    if (!state_.link.LinkUp) return;
    painter.setFont(cellFont_);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col)
            PaintCell(painter, row, col);
}

void TScreenView::PaintCell(QPainter& painter, int row, int col) {
    const int i = row * kColumns + col;
    const ScreenModel& model = state_.screen;
    const PixelRect r = CellRect(row, col);
    const QRect cell(r.x, r.y, r.width, r.height);
    painter.fillRect(cell, CodeColour(model.BackPlane[i], qRgb(0, 0, 0)));
    const uint8_t ch = model.TextPlane[i];
    // A field control shows its own text over the cells it covers.
    if (ch == 0 || state_.fields.FieldCellMap[i] != kNoField) return;
    painter.setPen(CodeColour(model.ForePlane[i], qRgb(255, 255, 255)));
    const std::string utf8 = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(utf8));
}

} // namespace vaz
