// The screen area of the main window, its painting of the screen model and its field controls.
#include "windows/TScreenView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "base/Cp1252.h"
#include "fields/FieldList.h"
#include "screen/CellGeometry.h"
#include "screen/ScreenScale.h"
#include "windows/TKrnEdit.h"

namespace vaz {
namespace {

// The eight colours of the host's colour codes '0' to '7'; green is the only half-intensity one.
constexpr QRgb kCodeColours[8] = {qRgb(0, 0, 0),   qRgb(0, 0, 255),   qRgb(0, 128, 0),   qRgb(0, 255, 255),
                                  qRgb(255, 0, 0), qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255)};
constexpr QRgb kOtherBack = qRgb(0, 0, 0);
constexpr QRgb kOtherFore = qRgb(255, 255, 255);

QColor CodeColour(uint8_t code, QRgb otherwise) {
    return QColor(code >= '0' && code <= '7' ? kCodeColours[code - '0'] : otherwise);
}

} // namespace

TScreenView::TScreenView(const TerminalState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setMinimumSize(kGridWidth, kGridBottom);
    setAutoFillBackground(true);
    SetBackground(0x000000);
    for (int b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        glyphs_[static_cast<size_t>(b)] = QString::fromStdString(Cp1252ToUtf8(std::string_view(&byte, 1)));
    }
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

void TScreenView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TScreenView::Relayout() {
    const CellGrid grid = GridFitting(width(), height(), devicePixelRatioF());
    if (grid == grid_) return;
    grid_ = grid;
    for (TKrnEdit* edit : findChildren<TKrnEdit*>(Qt::FindDirectChildrenOnly))
        edit->ApplyGrid(grid_);
    update();
    emit GridChanged(grid_);
}

FieldControlPtr TScreenView::Create(const FieldControlParams& params) {
    TKrnEdit* edit = nullptr;
    if (!pool_.empty()) {
        edit = pool_.front();
        pool_.pop_front();
        edit->ApplyGrid(grid_);
        edit->Reuse(params);
    } else {
        edit = new TKrnEdit(params, this, grid_);
        edit->installEventFilter(this); // a click in a field ends the screen's selection
        edit->SetRecycler([this](TKrnEdit* released) { Recycle(released); });
    }
    edit->show();
    return FieldControlPtr(edit);
}

const std::optional<CellBox>& TScreenView::Selection() {
    if (selection_ && state_.screen.TextPlane != selectedPlane_) selection_.reset();
    return selection_;
}

void TScreenView::ClearSelection() {
    anchor_.reset();
    if (!selection_) return;
    selection_.reset();
    update();
}

void TScreenView::mousePressEvent(QMouseEvent* event) {
    ClearSelection();
    if (event->button() == Qt::LeftButton && state_.link.LinkUp) {
        const QPoint p = event->position().toPoint();
        if (const auto cell = grid_.At(p.x(), p.y())) anchor_ = *cell;
    }
    QWidget::mousePressEvent(event);
}

// Past the grid's edge the drag goes on selecting the edge's cells.
void TScreenView::mouseMoveEvent(QMouseEvent* event) {
    if (anchor_ && (event->buttons() & Qt::LeftButton) && state_.link.LinkUp) {
        const QPoint p = event->position().toPoint();
        const std::optional<CellBox> box = BoxBetween(*anchor_, grid_.Nearest(p.x(), p.y()));
        if (box != selection_) {
            selection_ = box;
            selectedPlane_ = state_.screen.TextPlane;
            update();
        }
    }
    QWidget::mouseMoveEvent(event);
}

bool TScreenView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) ClearSelection();
    return QWidget::eventFilter(watched, event);
}

// A screen has at most kMaxFields fields, so the pool never needs more.
void TScreenView::Recycle(TKrnEdit* edit) {
    if (pool_.size() < static_cast<size_t>(kMaxFields))
        pool_.push_back(edit);
    else
        edit->deleteLater();
}

// Every paint is complete: whatever part of the window needs painting, all cells are drawn
// (Qt clips to the region that needs it).
void TScreenView::paintEvent(QPaintEvent*) {
    // Moved to a screen of another pixel ratio: the cells snap to its pixels.
    Relayout();
    QPainter painter(this);
    FormPaint(painter);
    PaintSelection(painter);
}

// The selected cells inverted: every colour turns into its opposite, characters included.
void TScreenView::PaintSelection(QPainter& painter) {
    if (!state_.link.LinkUp) {
        // The connection ended: what was selected is gone with the screen.
        selection_.reset();
        anchor_.reset();
    }
    if (!Selection()) return;
    const PixelRect first = grid_.Cell(selection_->top, selection_->left);
    const PixelRect last = grid_.Cell(selection_->bottom, selection_->right);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(first.x, first.y, last.x + last.width - first.x, last.y + last.height - first.y),
                     Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The cell font is made for the first characters drawn at a cell size, not with the window:
// finding and measuring it is a good part of the start-up's work, and the idle window draws none.
void TScreenView::MakeCellFont() {
    if (fontGrid_ == grid_) return;
    fontGrid_ = grid_;
    cellFont_ = TKrnEdit::CellFont(true, grid_);
    // drawText places the baseline at the point given: the character's top-left corner goes to
    // the cell's top-left corner, so the baseline lies one ascent below the cell's top.
    baseline_ = QFontMetrics(cellFont_).ascent();
}

void TScreenView::FormPaint(QPainter& painter) {
    if (!state_.link.LinkUp) return;
    MakeCellFont();
    painter.setFont(cellFont_);
    for (int row = 0; row < kRows; ++row) {
        PaintBackground(painter, row);
        PaintCharacters(painter, row);
    }
}

// The cells' backgrounds of one row, one rectangle per run of neighbouring cells of one colour.
void TScreenView::PaintBackground(QPainter& painter, int row) {
    const auto colourAt = [&](int col) {
        return CodeColour(state_.screen.BackPlane[static_cast<size_t>(CellIndex(row, col))], kOtherBack).rgb();
    };
    int runStart = 0;
    QRgb runColour = colourAt(0);
    for (int col = 1; col <= kColumns; ++col) {
        const QRgb colour = col < kColumns ? colourAt(col) : 0;
        if (col < kColumns && colour == runColour) continue;
        const PixelRect first = grid_.Cell(row, runStart);
        const PixelRect last = grid_.Cell(row, col - 1);
        painter.fillRect(QRect(first.x, first.y, last.x + last.width - first.x, first.height), QColor(runColour));
        runStart = col;
        runColour = colour;
    }
}

// The characters of one row, drawn as runs of neighbouring cells of one colour: the font
// advances exactly one cell per character, so a run lands where its cells' characters would
// one by one, at a fraction of the cost. A field control shows its own text over the cells it
// covers, and an empty cell draws nothing; both end a run.
void TScreenView::PaintCharacters(QPainter& painter, int row) {
    const ScreenModel& model = state_.screen;
    QString run;
    int runStart = 0;
    QRgb runColour = 0;
    const auto flush = [&] {
        if (run.isEmpty()) return;
        const PixelRect r = grid_.Span(row, runStart, static_cast<int>(run.size()));
        painter.setPen(QColor(runColour));
        // A glyph wider or higher than its cell (a bold 'W', an accented capital) is cut at
        // the run's cells rather than drawn over its neighbours.
        painter.setClipRect(QRect(r.x, r.y, r.width, r.height));
        painter.drawText(QPoint(r.x, r.y + baseline_), run);
        painter.setClipping(false);
        run.clear();
    };
    for (int col = 0; col < kColumns; ++col) {
        const size_t i = static_cast<size_t>(CellIndex(row, col));
        const uint8_t ch = model.TextPlane[i];
        if (ch == 0 || state_.fields.FieldCellMap[i] != kNoField) {
            flush();
            continue;
        }
        const QRgb colour = CodeColour(model.ForePlane[i], kOtherFore).rgb();
        if (!run.isEmpty() && colour != runColour) flush();
        if (run.isEmpty()) {
            runStart = col;
            runColour = colour;
        }
        run += glyphs_[ch];
    }
    flush();
}

} // namespace vaz
