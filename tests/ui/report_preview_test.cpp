// The report preview: its page, zoom and find state, the outline of group headers, the page
// set-up that prepares the report again, lazy rendering, and printing pages and copies.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include <gtest/gtest.h>

#include "report/ReportPreviewModel.h"
#include "report/ReportRenderer.h"
#include "support/CupsFixture.h"
#include "support/PdfText.h"
#include "support/SalesReportRig.h"
#include "windows/ReportPreview.h"

namespace vaz {
namespace {

// 200 rows, a region every 50: five pages with the group bands.
constexpr int kRows = 200;
constexpr int kPerGroup = 50;

TEST(ReportPreviewModel, NavigationStaysWithinThePages) {
    test::SalesReportRig rig(kRows, kPerGroup);
    ReportPreviewModel m(&rig.engine.Prepared());
    const int last = m.PageCount() - 1;
    ASSERT_GE(last, 3);
    EXPECT_FALSE(m.Prior()); // already on the first page
    EXPECT_TRUE(m.Next());
    EXPECT_EQ(m.CurrentPage(), 1);
    EXPECT_TRUE(m.Last());
    EXPECT_EQ(m.CurrentPage(), last);
    EXPECT_FALSE(m.Next());
    EXPECT_FALSE(m.CanGoForward());
    EXPECT_TRUE(m.First());
    EXPECT_TRUE(m.GoTo(1000)); // past the end: the last page
    EXPECT_EQ(m.CurrentPage(), last);
    EXPECT_TRUE(m.GoTo(-5));
    EXPECT_EQ(m.CurrentPage(), 0);

    // What the page entry accepts: a page number from 1, spaces around it allowed.
    const struct {
        const char* typed;
        bool moves;
        int page;
    } typed[] = {{"3", true, 2}, {" 2 ", true, 1}, {"0", false, 1}, {"-1", false, 1}, {"x", false, 1}, {"", false, 1},
                 {"999", false, 1}, {"1", true, 0}};
    for (const auto& t : typed) {
        EXPECT_EQ(m.GoToTyped(QString::fromLatin1(t.typed)), t.moves) << t.typed;
        EXPECT_EQ(m.CurrentPage(), t.page) << t.typed;
    }
}

TEST(ReportPreviewModel, ZoomStepsAndFits) {
    test::SalesReportRig rig(10, kPerGroup);
    ReportPreviewModel m(&rig.engine.Prepared());
    const QSizeF page = m.PageSize(0); // A4 at 96 dpi
    EXPECT_NEAR(page.width(), 793.7, 0.1);
    const QSizeF view(1024, 700);
    EXPECT_DOUBLE_EQ(m.Scale(view), 1.0); // 100 % to begin with

    m.ZoomIn(view);
    EXPECT_DOUBLE_EQ(m.Percent(), 125);
    m.ZoomOut(view);
    m.ZoomOut(view);
    EXPECT_DOUBLE_EQ(m.Percent(), 75);

    m.SetZoomMode(PreviewZoomMode::PageWidth);
    const double width = m.Scale(view);
    EXPECT_NEAR(page.width() * width, 1024 - 24, 0.5); // the page's width fills the view but its margin
    m.SetZoomMode(PreviewZoomMode::WholePage);
    const double whole = m.Scale(view);
    EXPECT_NEAR(page.height() * whole, 700 - 24, 0.5); // a tall page: its height decides
    EXPECT_LT(whole, width);
    // A step from a fitted zoom goes to the next step above what is shown (about 60 % here).
    m.ZoomIn(view);
    EXPECT_EQ(m.ZoomMode(), PreviewZoomMode::Percent);
    EXPECT_DOUBLE_EQ(m.Percent(), 75);

    m.SetPercent(5000);
    EXPECT_DOUBLE_EQ(m.Percent(), ReportPreviewModel::kMaxPercent);
    m.SetPercent(1);
    EXPECT_DOUBLE_EQ(m.Percent(), ReportPreviewModel::kMinPercent);
    m.ZoomOut(view);
    EXPECT_DOUBLE_EQ(m.Percent(), ReportPreviewModel::kMinPercent);
}

TEST(ReportPreviewModel, FindGoesFromPageToPageAndRoundTheEnds) {
    test::SalesReportRig rig(kRows, kPerGroup);
    ReportPreviewModel m(&rig.engine.Prepared());
    // "região" (any case) is in every group header ("Região: ...") and every group footer.
    m.GoTo(2);
    const int hits = m.Find(QStringLiteral("REGIÃO"));
    EXPECT_EQ(hits, 2 * (kRows / kPerGroup));
    ASSERT_GE(m.CurrentHit(), 0);
    EXPECT_GE(m.Hits()[static_cast<size_t>(m.CurrentHit())].page, 2); // from the page being read on
    EXPECT_EQ(m.CurrentPage(), m.Hits()[static_cast<size_t>(m.CurrentHit())].page);

    m.First();
    m.Find(QStringLiteral("Produto 137")); // one row, on some page after the first
    ASSERT_EQ(m.Hits().size(), 1u);
    EXPECT_GT(m.CurrentPage(), 0);
    EXPECT_EQ(m.HitsOn(m.CurrentPage()).size(), 1u);
    EXPECT_TRUE(m.HitsOn(0).empty());
    EXPECT_TRUE(m.FindNext()); // the only hit again
    EXPECT_EQ(m.CurrentHit(), 0);

    m.First();
    m.Find(QStringLiteral("Total da região"));
    const int n = static_cast<int>(m.Hits().size());
    ASSERT_EQ(n, kRows / kPerGroup);
    m.FindPrevious(); // from the first hit round to the last
    EXPECT_EQ(m.CurrentHit(), n - 1);
    EXPECT_EQ(m.CurrentPage(), m.Hits().back().page);
    m.FindNext();
    EXPECT_EQ(m.CurrentHit(), 0);

    EXPECT_EQ(m.Find(QStringLiteral("nada disso")), 0);
    EXPECT_FALSE(m.FindNext());
    EXPECT_EQ(m.Find(QString()), 0);
}

TEST(ReportPreviewModel, NewPreparationKeepsThePageAndTheSearch) {
    test::SalesReportRig rig(kRows, kPerGroup);
    ReportPreviewModel m(&rig.engine.Prepared());
    m.Last();
    m.Find(QStringLiteral("Produto 1")); // Produto 1, 10-19, 100-199
    const int page = m.CurrentPage();
    // Landscape A4: fewer rows on a page, more pages.
    rig.engine.SetPageSetup(ReportPageSetup{297, 210, 10, 10, 10, 10});
    rig.engine.PrepareReport();
    m.SetReport(&rig.engine.Prepared());
    EXPECT_EQ(m.CurrentPage(), page);
    EXPECT_EQ(m.Hits().size(), 111u);
    EXPECT_NEAR(m.PageSize(0).width(), 297 * kReportUnitsPerMm, 0.01);
}

TEST(ReportEngineOutline, GroupHeadersWithTheirPages) {
    test::SalesReportRig rig(kRows, kPerGroup);
    const PreparedReport& r = rig.engine.Prepared();
    ASSERT_EQ(r.outline.size(), static_cast<size_t>(kRows / kPerGroup));
    for (size_t g = 0; g < r.outline.size(); ++g) {
        const PreparedOutlineEntry& e = r.outline[g];
        EXPECT_EQ(e.text, QStringLiteral("Região: Regiao %1").arg(g + 1));
        EXPECT_EQ(e.level, 0);
        // The entry's page holds the header's text at the entry's height.
        ASSERT_LT(e.page, static_cast<int>(r.pages.size()));
        const auto& items = r.pages[static_cast<size_t>(e.page)].items;
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const PreparedItem& i) {
            return i.text == e.text && std::abs(i.rect.top() - e.y) < 0.01;
        })) << g;
    }
    EXPECT_GT(r.outline.back().page, r.outline.front().page);
}

TEST(ReportEnginePageSetup, MarginsAndPaperApplyToEveryPage) {
    test::SalesReportRig rig(kRows, kPerGroup);
    const size_t portraitPages = rig.engine.Prepared().pages.size();
    const ReportPageSetup before = rig.engine.PageSetup(); // the template's own
    EXPECT_DOUBLE_EQ(before.paperWidth, 210);
    EXPECT_DOUBLE_EQ(before.leftMargin, 10);

    rig.engine.SetPageSetup(ReportPageSetup{210, 297, 30, 80, 10, 10});
    rig.engine.PrepareReport();
    const PreparedReport& r = rig.engine.Prepared();
    EXPECT_GT(r.pages.size(), portraitPages); // 70 mm less of each page for the rows
    double left = 1e9, top = 1e9;
    for (const PreparedItem& i : r.pages[1].items) left = std::min(left, i.rect.left()), top = std::min(top, i.rect.top());
    EXPECT_NEAR(left, 30 * kReportUnitsPerMm, 0.01);
    EXPECT_NEAR(top, 80 * kReportUnitsPerMm, 0.01);

    rig.engine.LoadFromXml(test::SalesTemplate()); // a new template brings its own page back
    EXPECT_DOUBLE_EQ(rig.engine.PageSetup().leftMargin, 10);
}

TEST(SelectPages, RangesAndCopies) {
    PreparedReport all;
    for (int p = 0; p < 5; ++p) all.pages.push_back(PreparedPage{static_cast<double>(100 + p), 297, {}});
    auto widths = [](const PreparedReport& r) {
        std::vector<int> out;
        for (const PreparedPage& p : r.pages) out.push_back(static_cast<int>(p.widthMm) - 100 + 1);
        return out;
    };
    const struct {
        int from, to, copies;
        bool collate;
        std::vector<int> pages;
    } cases[] = {
        {0, 0, 1, true, {1, 2, 3, 4, 5}},   // all pages
        {2, 3, 1, true, {2, 3}},
        {2, 3, 2, true, {2, 3, 2, 3}},      // collated copies
        {2, 3, 2, false, {2, 2, 3, 3}},     // each page twice
        {4, 99, 1, true, {4, 5}},           // past the end: to the last page
        {3, 3, 0, true, {3}},               // no copies asked: one
        {4, 2, 1, true, {2, 3, 4}},         // backwards
    };
    for (const auto& c : cases)
        EXPECT_EQ(widths(SelectPages(all, c.from, c.to, c.copies, c.collate)), c.pages)
            << c.from << "-" << c.to << " x" << c.copies << (c.collate ? " collated" : "");
}

class ReportPreviewWindow : public ::testing::Test {
protected:
    test::SalesReportRig rig_{kRows, kPerGroup};
};

TEST_F(ReportPreviewWindow, OpensMaximisedAtFullSizeWithTheOutline) {
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    preview.show();
    EXPECT_TRUE(preview.isModal());
    EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(preview.Model().ZoomMode(), PreviewZoomMode::Percent);
    EXPECT_DOUBLE_EQ(preview.Model().Percent(), 100);
    EXPECT_EQ(preview.PageEntry()->text(), QStringLiteral("1"));

    // One entry per page, the group headers under the page where they start.
    QTreeWidget* tree = preview.OutlineTree();
    ASSERT_EQ(tree->topLevelItemCount(), preview.PageCount());
    const PreparedOutlineEntry& third = rig_.engine.Prepared().outline[2];
    QTreeWidgetItem* page = tree->topLevelItem(third.page);
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < page->childCount(); ++i)
        if (page->child(i)->text(0) == third.text) group = page->child(i);
    ASSERT_NE(group, nullptr);
    emit tree->itemActivated(group, 0);
    EXPECT_EQ(preview.Model().CurrentPage(), third.page);
    EXPECT_EQ(preview.PageEntry()->text(), QString::number(third.page + 1));

    preview.ShowOutline(false);
    EXPECT_FALSE(tree->isVisible());
    preview.ShowOutline(true);
    EXPECT_TRUE(tree->isVisible());
}

TEST_F(ReportPreviewWindow, KeysAndThePageEntryTurnPages) {
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    preview.show();
    QWidget* view = preview.Pages();
    view->setFocus();
    const int last = preview.PageCount() - 1;
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(preview.Model().CurrentPage(), 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(preview.Model().CurrentPage(), last);
    EXPECT_EQ(preview.PageAtTop(), last); // the view went there too
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(preview.Model().CurrentPage(), last - 1);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(preview.Model().CurrentPage(), 0);

    QLineEdit* entry = preview.PageEntry();
    entry->setFocus();
    entry->setText(QStringLiteral("3"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(preview.Model().CurrentPage(), 2);
    EXPECT_EQ(preview.PageAtTop(), 2);
    EXPECT_TRUE(preview.isVisible()); // Enter in the entry does not close the preview
    entry->setText(QStringLiteral("abc"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entry->text(), QStringLiteral("3")); // not a page: the entry shows the page again

    // Scrolling by hand makes the page under the view's top the current one.
    preview.Pages()->verticalScrollBar()->setValue(preview.PageTop(1) + 5);
    EXPECT_EQ(preview.Model().CurrentPage(), 1);
    EXPECT_EQ(entry->text(), QStringLiteral("2"));
}

TEST_F(ReportPreviewWindow, CtrlWheelZoomsAndFindShowsTheHit) {
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    preview.show();
    QWidget* viewport = preview.Pages()->viewport();
    const QPoint at(100, 100);
    QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_DOUBLE_EQ(preview.Model().Percent(), 125);
    EXPECT_TRUE(preview.ZoomBox()->currentText().startsWith(QStringLiteral("125")));
    QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    QApplication::sendEvent(viewport, &down);
    EXPECT_DOUBLE_EQ(preview.Model().Percent(), 75);
    preview.ShowZoom(PreviewZoomMode::WholePage);
    const QSizeF page = preview.Model().PageSize(0) * preview.Model().Scale(QSizeF(viewport->size()));
    EXPECT_LE(page.height(), viewport->height()); // a whole page in sight

    preview.FindEntry()->setText(QStringLiteral("produto 180"));
    QTest::keyClick(preview.FindEntry(), Qt::Key_Return);
    ASSERT_EQ(preview.Model().Hits().size(), 1u);
    const int page180 = preview.Model().Hits()[0].page;
    EXPECT_EQ(preview.Model().CurrentPage(), page180);
    EXPECT_EQ(preview.PageAtTop(), page180);

    // The highlight is painted over the found text.
    preview.ShowZoom(PreviewZoomMode::Percent, 100);
    const QRectF hit = preview.Model().Hits()[0].rect;
    preview.Pages()->verticalScrollBar()->setValue(preview.PageTop(page180) + static_cast<int>(hit.top()) - 50);
    QWidget* pages = preview.Pages()->widget();
    const QImage shot = pages->grab().toImage();
    const int pageLeft = (pages->width() - static_cast<int>(preview.Model().PageSize(page180).width())) / 2;
    const QColor inside = shot.pixelColor(pageLeft + static_cast<int>(hit.right()) - 4,
                                          preview.PageTop(page180) + static_cast<int>(hit.center().y()));
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.blue(), 200) << "found text is not highlighted"; // white paper would be 255
}

TEST_F(ReportPreviewWindow, RendersOnlyThePagesInSight) {
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    preview.resize(1000, 800);
    preview.show();
    preview.Pages()->widget()->grab(preview.Pages()->viewport()->rect());
    const int first = preview.RenderedPages();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 2);
    preview.ShowPage(preview.PageCount() - 1);
    preview.Pages()->widget()->grab(QRect(0, preview.PageTop(preview.PageCount() - 1), 1000, 800));
    EXPECT_LE(preview.RenderedPages(), first + 2);
    // A page drawn again at the same zoom is not rendered again.
    const int before = preview.RenderedPages();
    preview.PageImage(preview.PageCount() - 1);
    EXPECT_EQ(preview.RenderedPages(), before);
}

TEST(ReportPageImage, SharpAtTheScreensDensity) {
    test::SalesReportRig rig(10, kPerGroup);
    const PreparedPage& page = rig.engine.Prepared().pages[0];
    const QImage one = RenderPageImage(page, 1.0, 1.0);
    const QImage two = RenderPageImage(page, 1.0, 2.0);
    const QImage zoomed = RenderPageImage(page, 2.0, 1.5);
    EXPECT_EQ(one.size(), QSize(794, 1123));
    EXPECT_EQ(two.size(), QSize(1587, 2245)); // twice the pixels for the same screen size
    EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(zoomed.size(), QSize(2381, 3368));
    // The text is drawn at that density, not an enlarged copy: finer strokes than the 1x image blown up.
    const QImage blown = one.scaled(two.size());
    EXPECT_NE(two, blown);
}

TEST_F(ReportPreviewWindow, PageSetUpPreparesTheReportAgain) {
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    preview.show();
    const int portrait = preview.PageCount();
    preview.ShowPage(1);
    preview.ApplyPageSetup(ReportPageSetup{297, 210, 10, 10, 10, 10});
    EXPECT_GT(preview.PageCount(), portrait);
    EXPECT_EQ(preview.OutlineTree()->topLevelItemCount(), preview.PageCount());
    EXPECT_NEAR(preview.Model().PageSize(0).width(), 297 * kReportUnitsPerMm, 0.01);
    EXPECT_EQ(preview.Model().CurrentPage(), 1);
    EXPECT_EQ(preview.PageEntry()->text(), QStringLiteral("2"));
}

TEST_F(ReportPreviewWindow, PrintsTheChosenPagesAndCopiesOnTheQueue) {
    test::CupsFixture cups;
    cups.AddRawQueue("Relatorios");
    rig_.engine.printerName = QStringLiteral("Relatorios");
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    QString offered;
    preview.SetPrintDialogHook([&](QDialog& d) {
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        offered = printer->printerName();
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        printer->setCopyCount(2);
        printer->setCollateCopies(true);
        return true;
    });
    EXPECT_TRUE(preview.Print());
    EXPECT_EQ(offered, QStringLiteral("Relatorios"));
    const auto job = cups.WaitForJob("Relatorios", 1);
    EXPECT_EQ(job.title, "Vendas");
    QTemporaryDir dir;
    const std::string pdf = dir.filePath(QStringLiteral("job.pdf")).toStdString();
    std::ofstream(pdf, std::ios::binary) << job.data;
    ASSERT_EQ(test::PdfPageCount(pdf), 4); // pages 2 and 3, twice
    // Each page of the job starts with the first row of report page 2 or 3, in that order twice.
    auto firstRow = [&](int page) {
        for (const PreparedItem& i : rig_.engine.Prepared().pages[static_cast<size_t>(page)].items)
            if (i.text.startsWith(QStringLiteral("Produto "))) return i.text.toStdString() + " ";
        return std::string("?");
    };
    const std::string second = firstRow(1), third = firstRow(2);
    for (int p = 1; p <= 4; ++p) {
        const std::string text = test::PdfPageText(pdf, p);
        EXPECT_NE(text.find(p % 2 ? second : third), std::string::npos) << p << ": " << text;
        EXPECT_EQ(text.find(p % 2 ? third : second), std::string::npos) << p;
    }

    // Cancelling the dialog prints nothing.
    preview.SetPrintDialogHook([](QDialog&) { return false; });
    EXPECT_FALSE(preview.Print());
    EXPECT_EQ(cups.StoredJobs("Relatorios").size(), 1u);
}

} // namespace
} // namespace vaz
