// What the grid builder asks of the window that shows a table and lets the user choose one row.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "screen/GridTable.h"

namespace vaz {

// Where the user was when the window closed.
struct GridChoice {
    // The focused data row's place among the rows as displayed (after sorting and grouping, group
    // rows counted), from 0. Empty when no data row had the focus (no rows, or a group row).
    std::optional<size_t> position;
    // That row's index in the table as it arrived (GridTable::Cell's row).
    size_t record = 0;
};

// One grid window: created when a table begins, shown once it is complete, released after the
// reply (or when the table is abandoned).
class GridWindow {
public:
    virtual ~GridWindow() = default;

    // Shows the table modally and returns when the user has closed the window (Enter, ESC, '+'
    // or the close box: there is no way to decline). Records are not handled meanwhile.
    virtual GridChoice ShowModal(const GridTable& table) = 0;

    // The screen was cleared while the window is open: close it; ShowModal then returns.
    virtual void Abandon() = 0;
};

class GridWindowFactory {
public:
    virtual ~GridWindowFactory() = default;
    virtual std::unique_ptr<GridWindow> CreateGridWindow() = 0;
};

// Without a window the user is taken to close it at once: the first row, as the window shows it
// first, or no row when there is none.
class NullGridWindow : public GridWindow {
public:
    GridChoice ShowModal(const GridTable& table) override {
        if (table.RowCount() == 0) return {};
        return GridChoice{0, 0};
    }
    void Abandon() override {}
};

class NullGridWindowFactory : public GridWindowFactory {
public:
    std::unique_ptr<GridWindow> CreateGridWindow() override { return std::make_unique<NullGridWindow>(); }
};

} // namespace vaz
