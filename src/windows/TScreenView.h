// The screen area of the main window: its background, and the host's 24x80 cells while connected.
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>

#include "link/TerminalState.h"

namespace vaz {

class TScreenView : public QWidget {
    Q_OBJECT
public:
    TScreenView(const TerminalState& state, QWidget* parent = nullptr);

    // The colour shown wherever no cell is painted (the whole area while disconnected).
    void SetBackground(uint32_t rgb);
    uint32_t Background() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Paints every cell of the screen model; nothing while there is no connection, so that the
    // idle window shows only its colour and the logo.
    void FormPaint(QPainter& painter);
    void PaintCell(QPainter& painter, int row, int col);

    const TerminalState& state_;
    QFont cellFont_;
};

} // namespace vaz
