// Charts and cross-tabs: their figures from the data, and what they put on paper (read back
// from a PDF with pdftotext and pdftoppm).
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "report/ReportDataSource.h"
#include "report/ReportEngine.h"
#include "report/ReportExport.h"
#include "report/ReportRenderer.h"
#include "services/ReportTable.h"
#include "support/PdfText.h"

namespace vaz {
namespace {

// Sales by region and month: Norte 10 + 20 (Jan) and 5 (Fev), Sul 30 (Fev), Leste 15 (Jan).
ReportTable Sales() {
    ReportTable t;
    t.AddField({"REGIAO", ReportFieldType::String, 20});
    t.AddField({"MES", ReportFieldType::String, 10});
    t.AddField({"QTD", ReportFieldType::Integer, 0});
    const char* rows[][3] = {{"Norte", "Jan", "10"}, {"Sul", "Fev", "30"}, {"Norte", "Jan", "20"},
                             {"Leste", "Jan", "15"}, {"Norte", "Fev", "5"}};
    for (const auto& r : rows) {
        for (int f = 0; f < 3; ++f) t.SetFieldText(f + 1, r[f]);
        t.Post();
    }
    return t;
}

QByteArray Template(const QString& objects) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.2.3">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Top="0" Height="0" DataSetName="Dados"/>
    <TfrxReportSummary Name="Summary" Top="100" Height="40">
%1
    </TfrxReportSummary>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(objects)
        .toUtf8();
}

const char* kCross = R"(<TfrxDBCrossView Name="Cross" Left="0" Top="0" Width="400" Height="40" DataSetName="Dados" CellWidth="80" CellHeight="20" Font.Name="Arial" Font.Height="-13" RowFields.Text="REGIAO" ColumnFields.Text="MES" CellFields.Text="QTD"/>)";

struct Rig {
    explicit Rig(const QString& objects) : table(Sales()), source(table) {
        engine.LoadFromXml(Template(objects));
        engine.SetDataSource(&source);
        EXPECT_TRUE(engine.PrepareReport());
    }
    const PreparedPage& Page() const { return engine.Prepared().pages.at(0); }
    ReportTable table;
    TableDataSource source;
    ReportEngine engine;
};

const PreparedItem* ItemWithChart(const PreparedPage& page) {
    for (const PreparedItem& i : page.items)
        if (i.chart) return &i;
    return nullptr;
}

TEST(ReportChart, SeriesAddUpEqualLabelsAndKeepTheTopN) {
    Rig rig(QStringLiteral(R"(
<TfrxChartView Name="Chart1" Left="0" Top="0" Width="400" Height="200">
  <TfrxSeriesItem SeriesType="Bar" Title="Qtd" XSource="Dados.&#34;REGIAO&#34;" YSource="Dados.&#34;QTD&#34;"/>
  <TfrxSeriesItem SeriesType="Pie" XSource="Dados.&#34;REGIAO&#34;" YSource="Dados.&#34;QTD&#34;" TopN="2" TopNCaption="Outras"/>
  <TfrxSeriesItem SeriesType="Line" XSource="Dados.&#34;MES&#34;" YSource="Dados.&#34;QTD&#34; * 2"/>
</TfrxChartView>)"));
    const PreparedItem* item = ItemWithChart(rig.Page());
    ASSERT_NE(item, nullptr);
    const auto& s = item->chart->series;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].type, ReportChartType::Bar);
    EXPECT_EQ(s[0].labels, (std::vector<QString>{"Norte", "Sul", "Leste"})); // in the order they come
    EXPECT_EQ(s[0].values, (std::vector<double>{35, 30, 15}));
    EXPECT_EQ(s[1].type, ReportChartType::Pie);
    EXPECT_EQ(s[1].labels, (std::vector<QString>{"Norte", "Sul", "Outras"})); // the two largest, the rest as one
    EXPECT_EQ(s[1].values, (std::vector<double>{35, 30, 15}));
    EXPECT_EQ(s[2].type, ReportChartType::Line);
    EXPECT_EQ(s[2].values, (std::vector<double>{90, 70})); // an expression for the values: Jan 45, Fev 35, doubled
}

TEST(ReportChart, BarsOnPaperAreAsTallAsTheirValues) {
    Rig rig(QStringLiteral(R"(
<TfrxChartView Name="Chart1" Left="0" Top="0" Width="600" Height="300" Font.Name="Arial" Font.Height="-11">
  <TfrxSeriesItem SeriesType="Bar" Title="Qtd" XSource="Dados.&#34;REGIAO&#34;" YSource="Dados.&#34;QTD&#34;"/>
</TfrxChartView>)"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(ExportReportPdf(rig.engine.Prepared(), pdf));
    // The axis labels are text in the PDF.
    const std::string text = test::PdfPageText(pdf.toStdString(), 1);
    for (const char* label : {"Norte", "Sul", "Leste"}) EXPECT_NE(text.find(label), std::string::npos) << text;

    // At 96 dpi a pixel of the picture is a unit of the page: measure the bars.
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                           QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("chart"))});
    ASSERT_TRUE(ppm.waitForFinished(30000));
    const QImage page(dir.filePath(QStringLiteral("chart.png")));
    ASSERT_FALSE(page.isNull());
    const PreparedItem* item = ItemWithChart(rig.Page());
    ASSERT_NE(item, nullptr);
    // Bar heights: the blue pixels in each third of the chart's width.
    std::vector<int> heights;
    for (int slot = 0; slot < 3; ++slot) {
        int best = 0;
        const int from = static_cast<int>(item->rect.left() + item->rect.width() * slot / 3);
        const int to = static_cast<int>(item->rect.left() + item->rect.width() * (slot + 1) / 3);
        for (int x = from; x < to; ++x) {
            int n = 0;
            for (int y = static_cast<int>(item->rect.top()); y < static_cast<int>(item->rect.bottom()); ++y) {
                const QColor c = page.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 110 && c.green() > 80 && c.green() < 150) ++n;
            }
            best = std::max(best, n);
        }
        heights.push_back(best);
    }
    ASSERT_GT(heights[2], 10) << "no bars drawn";
    EXPECT_NEAR(static_cast<double>(heights[0]) / heights[2], 35.0 / 15.0, 0.15);
    EXPECT_NEAR(static_cast<double>(heights[1]) / heights[2], 30.0 / 15.0, 0.15);
}

TEST(ReportChart, PieSlicesShareTheCircleByValue) {
    Rig rig(QStringLiteral(R"(
<TfrxChartView Name="Chart1" Left="0" Top="0" Width="400" Height="240" ShowLegend="False">
  <TfrxSeriesItem SeriesType="Pie" XSource="Dados.&#34;MES&#34;" YSource="Dados.&#34;QTD&#34;"/>
</TfrxChartView>)"));
    const QImage image = RenderPageImage(rig.Page(), 1.0);
    // Jan 45 and Fev 35: the first two colours of the palette.
    long first = 0, second = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == qRgb(0x44, 0x72, 0xC4)) ++first;
            if (c == qRgb(0xED, 0x7D, 0x31)) ++second;
        }
    ASSERT_GT(second, 1000);
    EXPECT_NEAR(static_cast<double>(first) / second, 45.0 / 35.0, 0.05);
}

TEST(ReportCrossTab, RowsByColumnsWithTotals) {
    Rig rig(QString::fromLatin1(kCross));
    // The cells as text, row by row (the text export lays them on its grid).
    std::map<std::pair<int, int>, QString> cells;
    std::vector<double> xs, ys;
    for (const PreparedItem& i : rig.Page().items) {
        if (i.cell == PreparedCell::None) continue;
        const int col = static_cast<int>(i.rect.left()), row = static_cast<int>(i.rect.top());
        cells[{row, col}] = i.text;
        if (std::find(xs.begin(), xs.end(), col) == xs.end()) xs.push_back(col);
        if (std::find(ys.begin(), ys.end(), row) == ys.end()) ys.push_back(row);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    QStringList table;
    for (double y : ys) {
        QStringList row;
        for (double x : xs) row << cells[{static_cast<int>(y), static_cast<int>(x)}];
        table << row.join(u'|');
    }
    EXPECT_EQ(table, (QStringList{
                         "REGIAO|Fev|Jan|Total",
                         "Leste|0|15|15",
                         "Norte|5|30|35",
                         "Sul|30|0|30",
                         "Total|35|45|80",
                     }));
    // The summary band grew to hold the table: five rows of 20.
    double bottom = 0;
    for (const PreparedItem& i : rig.Page().items) bottom = std::max(bottom, i.rect.bottom());
    EXPECT_NEAR(bottom, 10 * kReportUnitsPerMm + 100, 0.01);
}

TEST(ReportCrossTab, InThePdfAndTheSpreadsheetRows) {
    Rig rig(QString::fromLatin1(kCross) + QStringLiteral(R"(
<TfrxDBCrossView Name="NoTotals" Left="420" Top="0" Width="200" Height="40" DataSetName="Dados" RowFields.Text="MES" CellFields.Text="QTD" ShowRowTotal="False" ShowColumnTotal="False"/>)"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cross.pdf"));
    ASSERT_TRUE(ExportReportPdf(rig.engine.Prepared(), pdf));
    const std::string text = test::PdfPageText(pdf.toStdString(), 1);
    // Each band line of both tables on one line of the page, the numbers under their columns.
    EXPECT_NE(text.find("Norte"), std::string::npos) << text;
    const std::vector<test::PdfWord> words = test::PdfWords(pdf.toStdString());
    auto word = [&](const std::string& w, int nth = 0) -> const test::PdfWord* {
        for (const test::PdfWord& x : words)
            if (x.text == w && nth-- == 0) return &x;
        return nullptr;
    };
    const test::PdfWord* norte = word("Norte");
    const test::PdfWord* jan = word("Jan");
    const test::PdfWord* thirty = word("30");
    ASSERT_TRUE(norte && jan && thirty);
    EXPECT_NEAR(thirty->yMin, norte->yMin, 1.0);             // Norte's 30 on Norte's line
    EXPECT_LT(std::abs(thirty->xMax - jan->xMax), 80 * 0.75); // under Jan (80 px = 60 pt)
    // Without totals the second table has a header and one line per month only.
    EXPECT_EQ(word("Total", 2), nullptr);
    // The first table's total: 80.
    EXPECT_NE(word("80"), nullptr);
}

} // namespace
} // namespace vaz
