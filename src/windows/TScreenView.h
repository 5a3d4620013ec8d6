// The screen area of the main window: its background, the host's 24x80 cells and the field controls.
#pragma once

#include <QFont>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "fields/FieldControl.h"
#include "fields/ScreenCopy.h"
#include "terminal/TerminalState.h"

namespace vaz {

class TKrnEdit;

class TScreenView : public QWidget, public FieldControlFactory {
    Q_OBJECT
public:
    TScreenView(const TerminalState& state, QWidget* parent = nullptr);

    // The colour shown wherever no cell is painted (the whole area while disconnected).
    void SetBackground(uint32_t rgb);
    uint32_t Background() const;

    // The cells as laid out now: the largest grid the widget's size holds at its device pixel
    // ratio (ScreenScale.h); the base grid at the window's first size.
    const CellGrid& Grid() const { return grid_; }

    // The rectangle of cells the user dragged over, shown inverted, or nothing. A drag starts
    // on a cell outside the fields (a field takes its own clicks); a click anywhere, in a field
    // too, ends it, and so does a change of the screen's characters (a new screen from the host).
    const std::optional<CellBox>& Selection();
    void ClearSelection();

    // The field controls lie in this widget, over their cells. A released control waits hidden
    // for the next screen's fields: making a line edit costs more than the rest of a form.
    FieldControlPtr Create(const FieldControlParams& params) override;
    size_t PooledControls() const { return pool_.size(); }

signals:
    // The cells changed size: whatever lies over the screen follows them.
    void GridChanged(const CellGrid& grid);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lays the cells out for the widget's size and device pixel ratio; the font, the baseline
    // and every field control follow a change.
    void Relayout();
    // Dflush('P'): paints every cell of the screen model; nothing while there is no connection,
    // so that the idle window shows only its colour and the logo. Field texts are left alone:
    // each field control shows its own text over its cells.
    void FormPaint(QPainter& painter);
    void PaintBackground(QPainter& painter, int row);
    void PaintCharacters(QPainter& painter, int row);

    void Recycle(TKrnEdit* edit);
    void PaintSelection(QPainter& painter);

    const TerminalState& state_;
    // Released controls in the order they were released: a screen's fields are released in
    // order and the next screen's created in order, so field n tends to get the control that
    // field n had, often already where it has to be.
    std::deque<TKrnEdit*> pool_;
    CellGrid grid_;
    std::optional<CellPosition> anchor_; // where the drag started
    std::optional<CellBox> selection_;
    std::array<uint8_t, kCells> selectedPlane_{}; // the characters when the selection was made
    void MakeCellFont();
    QFont cellFont_;                  // made by MakeCellFont for the cell size fontGrid_
    std::optional<CellGrid> fontGrid_;
    int baseline_ = 0;                // from a cell's top to the baseline of its character
    std::array<QString, 256> glyphs_; // each code page 1252 byte as the text to draw
};

} // namespace vaz
