// Tests of the grid window: size, keys, sorting, grouping, search, colours and printing, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPageLayout>
#include <QPrinter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "windows/GridItemModel.h"
#include "windows/TFrmGrid.h"

namespace vaz {
namespace {

GridTable Table(std::vector<GridColumnSpec> columns, std::vector<std::vector<std::string>> rows, int height = 0) {
    GridTable t;
    t.columns = std::move(columns);
    for (const auto& row : rows)
        for (const auto& cell : row)
            t.cells.push_back(cell);
    t.windowHeight = height ? height : GridWindowHeight(static_cast<int>(rows.size()) + 1);
    return t;
}

GridTable People() {
    return Table({{GridAlignment::Left, 64, "Nome"}, {GridAlignment::Centre, 48, "Cidade"}},
                 {{"Duda", "SP"}, {"Ana", "Rio"}, {"Caio", "Rio"}, {"Bia", "SP"}});
}

// Runs ShowModal with `act` done once the window is open; returns the choice.
GridChoice Choose(TFrmGrid& w, const GridTable& t, std::function<void()> act) {
    QTimer::singleShot(0, &w, [&w, act] {
        if (!w.isVisible()) ADD_FAILURE() << "the window is not open";
        act();
    });
    return w.ShowModal(t);
}

std::string RecordText(const TFrmGrid& w, const GridChoice& c, int column = 0) {
    return w.Model()->Text(static_cast<int>(c.record), column).toStdString();
}

TEST(TFrmGrid, SizedByItsColumnsAndRowsWithTheColumnsAlignedAndFitted) {
    TFrmGrid w;
    const GridTable t = Table({{GridAlignment::Centre, 80, "Code"}, {GridAlignment::Right, 64, "Name"}},
                              {{"1", "one"}, {"2", "a rather longer cell text"}});
    w.Prepare(t);
    EXPECT_EQ(w.height(), 106);
    ASSERT_EQ(w.BestWidths().size(), 2u);
    EXPECT_EQ(w.BestWidths()[0], 80) << "a column never goes below its minimum width";
    EXPECT_GT(w.BestWidths()[1], 64) << "best fit widens a column to its longest cell";
    EXPECT_EQ(w.width(), w.BestWidths()[0] + w.BestWidths()[1] + 40);
    EXPECT_EQ(w.Model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(w.Model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(w.View()->header()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(w.View()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.View()->selectionBehavior(), QAbstractItemView::SelectRows);
    w.show();
    QApplication::processEvents();
    const QHeaderView* h = w.View()->header();
    EXPECT_GE(h->sectionSize(0) + h->sectionSize(1), w.View()->viewport()->width() - 1)
        << "the columns fill the view's width";

    TFrmGrid wide;
    std::vector<GridColumnSpec> many(20, GridColumnSpec{GridAlignment::Left, 80, "x"});
    wide.Prepare(Table(many, {}, GridWindowHeight(40)));
    EXPECT_EQ(wide.width(), 645);
    EXPECT_EQ(wide.height(), 445);
}

TEST(TFrmGrid, EnterEscPlusAndTheCloseBoxAllCloseWithTheFocusedRow) {
    const std::vector<std::pair<const char*, std::function<void(TFrmGrid&)>>> closers = {
        {"Enter", [](TFrmGrid& w) { QTest::keyClick(w.View(), Qt::Key_Return); }},
        {"keypad Enter", [](TFrmGrid& w) { QTest::keyClick(w.View(), Qt::Key_Enter, Qt::KeypadModifier); }},
        {"ESC", [](TFrmGrid& w) { QTest::keyClick(w.View(), Qt::Key_Escape); }},
        {"+", [](TFrmGrid& w) { QTest::keyClick(w.View(), '+'); }},
        {"close box", [](TFrmGrid& w) { w.close(); }},
    };
    for (const auto& [name, close] : closers) {
        SCOPED_TRACE(name);
        TFrmGrid w;
        const GridChoice first = Choose(w, People(), [&w, close = close] { close(w); });
        ASSERT_TRUE(first.position.has_value());
        EXPECT_EQ(*first.position, 0u);
        EXPECT_EQ(first.record, 0u);

        TFrmGrid moved;
        const GridChoice third = Choose(moved, People(), [&moved, close = close] {
            QTest::keyClick(moved.View(), Qt::Key_Down);
            QTest::keyClick(moved.View(), Qt::Key_Down);
            close(moved);
        });
        ASSERT_TRUE(third.position.has_value());
        EXPECT_EQ(*third.position, 2u);
        EXPECT_EQ(third.record, 2u);
    }
}

TEST(TFrmGrid, ClickingAHeaderSortsAndThePositionIsTheSortedOne) {
    TFrmGrid w;
    const GridChoice c = Choose(w, People(), [&w] {
        QHeaderView* h = w.View()->header();
        const QPoint middle(h->sectionViewportPosition(0) + h->sectionSize(0) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, middle);
        EXPECT_EQ(w.Model()->SortColumn(), 0);
        EXPECT_EQ(RecordText(w, w.Choice()), "Duda") << "the focused row stays focused";
        EXPECT_EQ(*w.Choice().position, 3u) << "Ana, Bia, Caio, Duda";
        QTest::keyClick(w.View(), Qt::Key_Home);
        EXPECT_EQ(RecordText(w, w.Choice()), "Ana");
        QTest::keyClick(w.View(), Qt::Key_Down);
        EXPECT_EQ(RecordText(w, w.Choice()), "Bia");
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, middle);
        EXPECT_EQ(w.Model()->SortOrder(), Qt::DescendingOrder);
        EXPECT_EQ(RecordText(w, w.Choice()), "Bia");
        QTest::keyClick(w.View(), Qt::Key_Return);
    });
    ASSERT_TRUE(c.position.has_value());
    EXPECT_EQ(*c.position, 2u) << "Duda, Caio, Bia, Ana";
    EXPECT_EQ(RecordText(w, c), "Bia");
}

// Grouped, the data rows sit one level down the tree: their first cell must still have room for
// its text, and the columns still fill the view, no more.
TEST(TFrmGrid, GroupedRowsKeepTheirFirstColumnsText) {
    TFrmGrid w;
    w.Prepare(Table({{GridAlignment::Right, 48, "C\xf3" "digo"}, {GridAlignment::Left, 160, "Nome"},
                     {GridAlignment::Centre, 24, "UF"}},
                    {{"000101", "Padaria P\xe3o Quente", "SP"}, {"000102", "Mercearia", "RJ"},
                     {"000103", "A\xe7ougue", "SP"}}));
    w.show();
    QApplication::processEvents();
    w.GroupBy(2);
    QApplication::processEvents();
    GridItemModel& m = *w.Model();
    for (int record = 0; record < 3; ++record) {
        const QModelIndex cell = m.IndexOfRecord(record);
        ASSERT_TRUE(cell.parent().isValid()) << "a data row inside its group";
        const QString text = m.Text(record, 0);
        const int margin = w.View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.View()) + 1;
        const int room = w.View()->visualRect(cell).width() - 2 * margin;
        EXPECT_EQ(w.View()->fontMetrics().elidedText(text, Qt::ElideRight, room), text) << "record " << record;
    }
    const QHeaderView* h = w.View()->header();
    const int total = h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2);
    EXPECT_GE(total, w.View()->viewport()->width() - 1);
    EXPECT_LE(total, w.View()->viewport()->width() + 1);
}

TEST(TFrmGrid, GroupingCountsGroupRowsAsDisplayedAndAGroupRowChoosesNothing) {
    TFrmGrid w;
    w.Prepare(People());
    w.show();
    QApplication::processEvents();
    w.ActAgruparUpdate();
    EXPECT_FALSE(w.ActAgrupar()->isEnabled()) << "nothing grouped yet";
    w.ActimprimirUpdate();
    EXPECT_TRUE(w.Actimprimir()->isEnabled());

    w.GroupBy(1);
    GridItemModel& m = *w.Model();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.index(0, 0).data().toString().toStdString(), "Cidade: Rio (2)");
    EXPECT_EQ(m.index(1, 0).data().toString().toStdString(), "Cidade: SP (2)");
    // Rio: Ana, Caio; SP: Duda, Bia (order of arrival inside a group).
    w.View()->setCurrentIndex(m.IndexOfRecord(3)); // Bia
    GridChoice c = w.Choice();
    ASSERT_TRUE(c.position.has_value());
    EXPECT_EQ(*c.position, 5u) << "Rio, Ana, Caio, SP, Duda, Bia";
    EXPECT_EQ(RecordText(w, c), "Bia");

    w.View()->setCurrentIndex(m.index(1, 0));
    EXPECT_FALSE(w.Choice().position.has_value()) << "a group row is no data row";

    w.ActAgruparUpdate();
    w.ActExpandirUpdate();
    EXPECT_TRUE(w.ActAgrupar()->isEnabled());
    EXPECT_TRUE(w.ActExpandir()->isEnabled());
    w.ActAgruparExecute();
    EXPECT_FALSE(w.View()->isExpanded(m.index(0, 0)));
    EXPECT_FALSE(w.View()->isExpanded(m.index(1, 0)));
    w.ActExpandirExecute();
    EXPECT_TRUE(w.View()->isExpanded(m.index(0, 0)));
    w.View()->collapse(m.index(0, 0));
    w.View()->setCurrentIndex(m.IndexOfRecord(0)); // Duda
    c = w.Choice();
    ASSERT_TRUE(c.position.has_value());
    EXPECT_EQ(*c.position, 2u) << "Rio (collapsed), SP, Duda";

    TFrmGrid empty;
    empty.Prepare(Table({{GridAlignment::Left, 40, "A"}}, {}));
    empty.GroupBy(0);
    empty.ActimprimirUpdate();
    empty.ActAgruparUpdate();
    EXPECT_FALSE(empty.Actimprimir()->isEnabled());
    EXPECT_FALSE(empty.ActAgrupar()->isEnabled());
    EXPECT_FALSE(empty.Choice().position.has_value());
}

TEST(TFrmGrid, TypingJumpsToTheFirstRowStartingWithTheTextInTheSortedColumn) {
    TFrmGrid w;
    const GridChoice c = Choose(w, People(), [&w] {
        w.View()->sortByColumn(1, Qt::AscendingOrder); // Rio: Ana, Caio; SP: Duda, Bia
        QTest::keyClicks(w.View(), "s");
        EXPECT_EQ(RecordText(w, w.Choice()), "Duda");
        EXPECT_EQ(w.SearchText().toStdString(), "s");
        QTest::keyClicks(w.View(), "x");
        EXPECT_EQ(w.SearchText().toStdString(), "s") << "a character that matches nothing is not taken";
        w.View()->sortByColumn(0, Qt::AscendingOrder);
        QTest::keyClick(w.View(), Qt::Key_Down); // ends the search
        QTest::keyClicks(w.View(), "CA");
        EXPECT_EQ(RecordText(w, w.Choice()), "Caio");
        QTest::keyClick(w.View(), '+');
    });
    ASSERT_TRUE(c.position.has_value());
    EXPECT_EQ(*c.position, 2u);
}

TEST(TFrmGrid, PaintsTheColoursOfTheTable) {
    TFrmGrid w;
    w.Prepare(People());
    w.show();
    QApplication::processEvents();
    w.View()->clearSelection();
    w.View()->setCurrentIndex(QModelIndex());
    QApplication::processEvents();
    const QImage shot = w.View()->grab().toImage();
    const QHeaderView* h = w.View()->header();
    const QRect row = w.View()->visualRect(w.Model()->index(1, 0));
    const QPoint offset = w.View()->viewport()->mapTo(w.View(), QPoint(0, 0));
    EXPECT_EQ(QColor(shot.pixel(h->sectionSize(0) / 2, 2)), QColor(49, 106, 197)) << "header";
    EXPECT_EQ(QColor(shot.pixel(offset + QPoint(row.right() - 2, row.center().y()))), QColor(217, 234, 247))
        << "cell";
    EXPECT_EQ(QColor(shot.pixel(offset + QPoint(5, w.View()->viewport()->height() - 3))), QColor(164, 196, 235))
        << "the view below the rows";
}

TEST(TFrmGrid, PrintsTheTableAsDisplayedOnLegalPaper) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({"row " + std::to_string(i), i % 2 ? "odd" : "even"});
    TFrmGrid w;
    w.Prepare(Table({{GridAlignment::Left, 80, "Linha"}, {GridAlignment::Left, 80, "Tipo"}}, rows));
    w.show();
    QApplication::processEvents();

    QPrinter printer(QPrinter::HighResolution);
    TFrmGrid::ConfigurePrinter(printer);
    EXPECT_NEAR(printer.pageLayout().pageSize().size(QPageSize::Millimeter).width(), 215.9, 0.1);
    EXPECT_NEAR(printer.pageLayout().pageSize().size(QPageSize::Millimeter).height(), 355.6, 0.1);
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(margins.left(), 12.7, 0.01);
    EXPECT_NEAR(margins.top(), 12.7, 0.01);
    EXPECT_NEAR(margins.right(), 12.7, 0.01);
    EXPECT_NEAR(margins.bottom(), 12.7, 0.01);

    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("all.pdf"));
    const int all = w.PrintTable(printer);
    EXPECT_GT(all, 1) << "300 rows need more than one page";

    w.GroupBy(1);
    w.ActAgruparExecute(); // two group rows only
    QPrinter grouped(QPrinter::HighResolution);
    TFrmGrid::ConfigurePrinter(grouped);
    grouped.setOutputFormat(QPrinter::PdfFormat);
    grouped.setOutputFileName(dir.filePath("grouped.pdf"));
    EXPECT_EQ(w.PrintTable(grouped), 1) << "collapsed groups print as displayed";
}

} // namespace
} // namespace vaz
