// The grid window: shows a host table modally, lets the user sort, group, search and print it, and pick a row.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <vector>

#include "screen/GridWindow.h"

class QAction;
class QMenu;
class QPrinter;
class QTreeView;

namespace vaz {

class GridItemModel;

class TFrmGrid : public QDialog, public GridWindow {
    Q_OBJECT
public:
    explicit TFrmGrid(QWidget* parent = nullptr);
    ~TFrmGrid() override;

    // GridWindow
    GridChoice ShowModal(const GridTable& table) override;
    void Abandon() override;

    // Fills the window with the table, fits the columns and sizes and centres the window (what
    // ShowModal does before it waits); separate so that tests and benchmarks can look at it.
    void Prepare(const GridTable& table);
    // Where the user is now (what ShowModal returns when the window closes).
    GridChoice Choice() const;

    QTreeView* View() const { return cxGTV_con_; }
    GridItemModel* Model() const { return model_; }
    QAction* Actimprimir() const { return Actimprimir_; }
    QAction* ActAgrupar() const { return ActAgrupar_; }
    QAction* ActExpandir() const { return ActExpandir_; }
    const QString& SearchText() const { return searchText_; }
    int SearchColumn() const;
    // The widths best fit gave each column (before they are stretched to the view's width).
    const std::vector<int>& BestWidths() const { return bestWidths_; }

    // Groups the table by a column (-1: no grouping), as the header's menu does.
    void GroupBy(int column);

    // Legal paper, 12.7 mm margins: the page the print preview starts with.
    static void ConfigurePrinter(QPrinter& printer);
    // Paints the table as displayed (order, groups, collapsed groups) onto the printer's pages.
    // Returns the number of pages.
    int PrintTable(QPrinter& printer);

    static constexpr int kBestFitRows = 40;

public slots:
    void ActimprimirUpdate();
    void ActimprimirExecute();
    void ActAgruparUpdate();
    void ActAgruparExecute();
    void ActExpandirUpdate();
    void ActExpandirExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // True when the key was one of ours: closing keys and incremental search.
    bool FormKeyPress(QKeyEvent* event);
    void Search(const QString& text);
    void BestFit();
    void StretchColumns();
    void HeaderMenu(const QPoint& at);
    void RowMenu(const QPoint& at);
    void SpanGroupRows();
    bool Expanded(int group) const;

    QTreeView* cxGTV_con_ = nullptr;
    GridItemModel* model_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QAction* Actimprimir_ = nullptr;
    QAction* ActAgrupar_ = nullptr;
    QAction* ActExpandir_ = nullptr;
    std::vector<int> minWidths_;
    std::vector<int> bestWidths_;
    QString searchText_;
    QElapsedTimer lastSearchKey_;
};

// Creates a TFrmGrid for each table; the windows are centred on the desktop.
class QtGridWindowFactory : public GridWindowFactory {
public:
    explicit QtGridWindowFactory(QWidget* parent) : parent_(parent) {}
    std::unique_ptr<GridWindow> CreateGridWindow() override;

private:
    QWidget* parent_;
};

} // namespace vaz
