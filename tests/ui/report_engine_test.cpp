// The report engine: templates read, expressions answered, pages laid out and written as PDF.
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/ReportDataSource.h"
#include "report/ReportEngine.h"
#include "report/ReportExpression.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "services/ReportTable.h"
#include "support/CaseName.h"
#include "support/PdfText.h"

namespace vaz {
namespace {

using test::PdfWord;
using vaz::test::PrintTo;

// A table of sales: region (a group every `perGroup` rows), product, quantity, price, date.
ReportTable Sales(int rows, int perGroup) {
    ReportTable t;
    t.AddField({"REGIAO", ReportFieldType::String, 20});
    t.AddField({"PRODUTO", ReportFieldType::String, 30});
    t.AddField({"QTD", ReportFieldType::Integer, 0});
    t.AddField({"PRECO", ReportFieldType::Float, 0});
    t.AddField({"DATA", ReportFieldType::Date, 0});
    for (int r = 0; r < rows; ++r) {
        t.SetFieldText(1, "Regiao " + std::to_string(r / perGroup + 1));
        t.SetFieldText(2, "Produto " + std::to_string(r + 1));
        t.SetFieldText(3, std::to_string(r + 1));
        t.SetFieldText(4, std::to_string(r + 1) + ",50");
        t.SetFieldText(5, "15/03/2024");
        t.Post();
    }
    return t;
}

QString Memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra = {}) {
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="%3" Width="%4" Height="%5" Font.Name="Arial" Font.Height="-13" Text="%6" %7/>)")
        .arg(name).arg(left).arg(top).arg(width).arg(height).arg(text.toHtmlEscaped(), extra);
}

QByteArray Report(const QString& pageAttributes, const QString& bands, const QString& reportAttributes = {}) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.2.3" %1>
  <TfrxReportPage Name="Page1" %2>
%3
  </TfrxReportPage>
</TfrxReport>)")
        .arg(reportAttributes, pageAttributes, bands)
        .toUtf8();
}

class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallReportFontSubstitutes();
        ASSERT_TRUE(dir_.isValid());
        engine_.SetStartTime(QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5)));
        engine_.SetVariableLookup([this](const QString& name) -> std::optional<QString> {
            if (name.compare(QStringLiteral("titulo"), Qt::CaseInsensitive) == 0) return QStringLiteral("Vendas de março");
            return std::nullopt;
        });
    }
    // Prepares `xml` over `table` and writes it as a PDF; returns the PDF's path.
    std::string Pdf(const QByteArray& xml, const ReportTable& table) {
        engine_.LoadFromXml(xml);
        source_ = std::make_unique<TableDataSource>(table);
        engine_.SetDataSource(source_.get());
        EXPECT_TRUE(engine_.PrepareReport());
        const QString path = dir_.filePath(QStringLiteral("out.pdf"));
        EXPECT_TRUE(ExportReportPdf(engine_.Prepared(), path));
        return path.toStdString();
    }
    static std::vector<PdfWord> Find(const std::vector<PdfWord>& words, const std::string& text) {
        std::vector<PdfWord> out;
        std::copy_if(words.begin(), words.end(), std::back_inserter(out), [&](const PdfWord& w) { return w.text == text; });
        return out;
    }

    QTemporaryDir dir_;
    ReportEngine engine_;
    std::unique_ptr<TableDataSource> source_;
};

// A page of 100 mm with 10 mm margins holds 302 units (1/96 inch) of bands: title 30, header
// 20, footer 20, so 232 for the data: groups of 4 rows of 20 with a header and a footer of 20.
const QString kGrouped = QStringLiteral(R"(
    <TfrxReportTitle Name="Title" Top="0" Height="30">%1</TfrxReportTitle>
    <TfrxPageHeader Name="PH" Top="40" Height="20">%2</TfrxPageHeader>
    <TfrxGroupHeader Name="GH" Top="80" Height="20" Condition="Dados.&#34;REGIAO&#34;">%3</TfrxGroupHeader>
    <TfrxMasterData Name="MasterData1" Top="110" Height="20" DataSet="frxDBDataset1" DataSetName="Dados">%4</TfrxMasterData>
    <TfrxGroupFooter Name="GF" Top="140" Height="20">%5</TfrxGroupFooter>
    <TfrxReportSummary Name="Sum" Top="170" Height="20">%6</TfrxReportSummary>
    <TfrxPageFooter Name="PF" Top="200" Height="20">%7</TfrxPageFooter>)")
                               .arg(Memo("T", 0, 0, 500, 30, "[TITULO]"), Memo("H", 0, 0, 300, 20, "Produto"),
                                    Memo("G", 0, 0, 300, 20, "[Dados.\"REGIAO\"]"),
                                    Memo("P", 0, 0, 200, 20, "[Line#]: [<Dados.\"PRODUTO\">]") +
                                        Memo("V", 200, 0, 150, 20, "[Dados.\"PRECO\"]",
                                             R"(HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n")"),
                                    Memo("S", 0, 0, 350, 20, "Total [Dados.\"REGIAO\"]: [FormatFloat('#,##0.00', SUM(<Dados.\"PRECO\">, MasterData1))]"),
                                    Memo("R", 0, 0, 350, 20, "Geral: [SUM(<Dados.\"PRECO\">)] em [COUNT(MasterData1)]"),
                                    Memo("F", 0, 0, 300, 20, "Página [Page#] de [TotalPages#]"));

TEST_F(ReportEngineTest, GroupsTotalsAndPageNumbers) {
    const ReportTable sales = Sales(12, 4);
    const std::string pdf = Pdf(Report(R"(PaperWidth="210" PaperHeight="100" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10")", kGrouped), sales);
    const int pages = test::PdfPageCount(pdf);
    ASSERT_EQ(pages, static_cast<int>(engine_.Prepared().pages.size()));
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p)
        EXPECT_NE(test::PdfPageText(pdf, p).find("Página " + std::to_string(p) + " de " + std::to_string(pages)), std::string::npos)
            << test::PdfPageText(pdf, p);
    std::string all;
    for (int p = 1; p <= pages; ++p) all += test::PdfPageText(pdf, p);
    // Region 1: 1,5 + 2,5 + 3,5 + 4,5 = 12; region 2: 28; region 3: 44; all: 84 in 12 rows.
    EXPECT_NE(all.find("Total Regiao 1: 12,00"), std::string::npos) << all;
    EXPECT_NE(all.find("Total Regiao 2: 28,00"), std::string::npos) << all;
    EXPECT_NE(all.find("Total Regiao 3: 44,00"), std::string::npos) << all;
    EXPECT_NE(all.find("Geral: 84 em 12"), std::string::npos) << all;
    EXPECT_NE(all.find("Vendas de março"), std::string::npos) << all;
    EXPECT_NE(all.find("4: Produto 4"), std::string::npos) << all;  // lines count within a group
    EXPECT_NE(all.find("1: Produto 5"), std::string::npos) << all;
    EXPECT_NE(all.find("12,50"), std::string::npos) << all;         // %2.2n with Brazilian separators
    // The page header repeats on every page; the title is on the first only.
    EXPECT_EQ(Find(test::PdfWords(pdf), "Produto").size(), 12u + pages);
}

TEST_F(ReportEngineTest, TextSitsWhereTheTemplatePutsIt) {
    ReportTable one = Sales(1, 1);
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Top="0" Height="50" DataSetName="Dados">%1</TfrxMasterData>)")
                              .arg(Memo("A", 96, 10, 200, 20, "Marca"));
    const std::string pdf = Pdf(Report(R"(PaperWidth="210" PaperHeight="297" LeftMargin="20" TopMargin="15")", bands), one);
    const auto words = Find(test::PdfWords(pdf), "Marca");
    ASSERT_EQ(words.size(), 1u);
    // 20 mm + 96 units (1 inch) + the memo's 2-unit gap; 15 mm + 10 units + 1-unit gap.
    const double x = 20 / 25.4 * 72 + 72 + 1.5, y = 15 / 25.4 * 72 + 7.5 + 0.75;
    EXPECT_NEAR(words[0].xMin, x, 1.5);
    EXPECT_NEAR(words[0].yMin, y, 3.0); // the word's box starts at the font's ascent
    EXPECT_LT(words[0].yMin, y + 3.0);
}

TEST_F(ReportEngineTest, ABandThatDoesNotFitGoesWholeToTheNextPage) {
    // 100 mm paper, no margins: 377 units. Rows of 100 units: three fit (300), the fourth does not.
    ReportTable rows = Sales(4, 10);
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Top="0" Height="100" DataSetName="Dados">%1%2</TfrxMasterData>)")
                              .arg(Memo("A", 0, 0, 200, 20, "Topo [Line#]"), Memo("B", 0, 80, 200, 20, "Base [Line#]"));
    const std::string pdf = Pdf(Report(R"(PaperWidth="100" PaperHeight="100" LeftMargin="0" TopMargin="0" RightMargin="0" BottomMargin="0")", bands), rows);
    ASSERT_EQ(test::PdfPageCount(pdf), 2);
    const auto words = test::PdfWords(pdf);
    for (const PdfWord& w : words) {
        if (w.text != "4") continue;
        EXPECT_EQ(w.page, 2); // both the top and the bottom of the fourth row
        EXPECT_LT(w.yMin, 80);
    }
    EXPECT_EQ(Find(words, "4").size(), 2u);
}

TEST_F(ReportEngineTest, StretchedMemoGrowsItsBand) {
    ReportTable t;
    t.AddField({"TEXTO", ReportFieldType::String, 0});
    t.SetFieldText(1, "um dois tres quatro cinco seis sete oito nove dez onze doze treze catorze quinze");
    t.Post();
    t.SetFieldText(1, "depois");
    t.Post();
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Top="0" Height="20" Stretched="True" DataSetName="Dados">%1</TfrxMasterData>)")
                              .arg(Memo("A", 0, 0, 80, 20, "[Dados.\"TEXTO\"]", R"(StretchMode="smMaxHeight")"));
    engine_.LoadFromXml(Report(R"(LeftMargin="0" TopMargin="0")", bands));
    TableDataSource source(t);
    engine_.SetDataSource(&source);
    ASSERT_TRUE(engine_.PrepareReport());
    const auto& items = engine_.Prepared().pages.at(0).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_GT(items[0].rect.height(), 60);            // several lines
    EXPECT_DOUBLE_EQ(items[1].rect.top(), items[0].rect.bottom()); // the next row starts below
}

TEST_F(ReportEngineTest, NoRowsNoReport) {
    ReportTable empty = Sales(0, 1);
    engine_.LoadFromXml(Report({}, kGrouped));
    TableDataSource source(empty);
    engine_.SetDataSource(&source);
    EXPECT_FALSE(engine_.PrepareReport());
    EXPECT_TRUE(engine_.Prepared().pages.empty());
}

// A template as a designer saves it under a Brazilian Windows: decimal commas, Memo.UTF8W with
// line breaks, colours as BGR numbers, a dataset name with spaces, script text, a chart without series.
TEST_F(ReportEngineTest, ReadsARealLookingTemplate) {
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.2.3" DotMatrixReport="False" IniFile="\Software\Fast Reports" PreviewOptions.Buttons="4095" ReportOptions.CreateDate="45000,5" ReportOptions.Name="Vendas Mensais" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;  ShowMessage('x');&#13;&#10;end.">
  <Datasets><item DataSet="frxDBDataset1" DataSetName="Dados"/></Datasets>
  <Variables><item Name=" Categoria"/><item Name="EMPRESA" Value="'KRN ' + 'Ltda'"/></Variables>
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TfrxReportPage Name="Page1" Orientation="poLandscape" PaperWidth="297" PaperHeight="210" PaperSize="9" LeftMargin="10,5" RightMargin="10" TopMargin="10" BottomMargin="10" ColumnWidth="0" ColumnPositions.Text="" HGuides.Text="" VGuides.Text="">
    <TfrxReportTitle Name="ReportTitle1" FillType="ftBrush" Height="37,7953" Left="0" Top="18,89765" Width="1046,92981">
      <TfrxMemoView Name="Memo1" Left="3,77953" Top="3,77953" Width="400,7874" Height="30,23624" Font.Charset="1" Font.Color="255" Font.Height="-19" Font.Name="Arial" Font.Style="1" Frame.Typ="15" Frame.Width="0,5" Fill.BackColor="15790320" HAlign="haCenter" Memo.UTF8W="[EMPRESA]&#13;&#10;[ReportTitle]" ParentFont="False" VAlign="vaCenter"/>
      <TfrxChartView Name="Chart1" Left="500" Top="0" Width="100" Height="30"><Chart><SeriesData/></Chart></TfrxChartView>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" FillType="ftBrush" Height="22,67718" Left="0" Top="120,94496" Width="1046,92981" DataSet="frxDBDataset1" DataSetName="Meus Dados" RowCount="0">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="200,5" Height="18,89765" DataSet="frxDBDataset1" DataSetName="Meus Dados" DataField="PRODUTO" Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="0" Text="" UnknownAttribute="x"/>
      <TfrxMemoView Name="Memo3" Left="210" Top="0" Width="100" Height="18,89765" Text="[&#60;Meus Dados.&#34;QTD&#34;&#62; * 2]" Rotation="90"/>
      <TfrxLineView Name="Line1" Left="0" Top="20" Width="400" Height="0" Color="0" Frame.Typ="4" Frame.Width="0,1"/>
      <TfrxShapeView Name="Shape1" Left="420" Top="0" Width="20" Height="20" Shape="skEllipse" Fill.BackColor="clRed"/>
      <TfrxCheckBoxView Name="Check1" Left="450" Top="0" Width="16" Height="16" CheckStyle="csCheck" Expression="&#60;Meus Dados.&#34;QTD&#34;&#62; &#62; 1"/>
      <TfrxBarCodeView Name="BarCode1" Left="480" Top="0" Width="150" Height="20" BarType="bcCode128" Expression="&#60;Meus Dados.&#34;PRODUTO&#34;&#62;" Rotation="0" Text="12345678"/>
      <TfrxGradientView Name="Gradient1" Left="640" Top="0" Width="40" Height="20" BeginColor="16777215" EndColor="clNavy" Style="gsVertical"/>
      <TfrxFutureView Name="Something"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";
    engine_.LoadFromXml(xml);
    const ReportTemplate& t = engine_.Template();
    EXPECT_EQ(engine_.reportName, "Vendas Mensais");
    EXPECT_TRUE(t.hasScript);
    EXPECT_FALSE(t.skipped.contains("TfrxChartView")); // read, though it has no series to draw
    EXPECT_TRUE(t.skipped.contains("TfrxFutureView"));
    ASSERT_EQ(t.pages.size(), 1u);
    const ReportPage& page = t.pages[0];
    EXPECT_DOUBLE_EQ(page.paperWidth, 297);
    EXPECT_DOUBLE_EQ(page.leftMargin, 10.5);
    ASSERT_EQ(page.bands.size(), 2u);
    EXPECT_EQ(page.bands[0].kind, ReportBandKind::ReportTitle);
    EXPECT_DOUBLE_EQ(page.bands[0].height, 37.7953);
    const ReportObject& memo1 = page.bands[0].objects.at(0);
    EXPECT_EQ(memo1.text, "[EMPRESA]\r\n[ReportTitle]");
    EXPECT_EQ(memo1.font.pixelSize(), 19);
    EXPECT_TRUE(memo1.font.bold());
    EXPECT_EQ(memo1.fontColor, QColor(255, 0, 0));     // 255 is BGR red
    EXPECT_EQ(memo1.fill, QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(memo1.frameSides, 15);
    EXPECT_DOUBLE_EQ(memo1.frameWidth, 0.5);
    EXPECT_EQ(memo1.align, Qt::AlignHCenter | Qt::AlignVCenter);
    const auto& objects = page.bands[1].objects;
    ASSERT_EQ(objects.size(), 7u);
    EXPECT_EQ(objects[0].text, "[<Meus Dados.\"PRODUTO\">]");
    EXPECT_EQ(objects[1].rotation, 90);
    EXPECT_EQ(objects[3].fill, QColor(255, 0, 0));
    EXPECT_EQ(objects[5].symbology, 20);
    EXPECT_EQ(objects[6].endColor, QColor(0, 0, 128));

    ReportTable t2 = Sales(2, 2);
    TableDataSource source(t2, QStringLiteral("Meus Dados"));
    engine_.SetDataSource(&source);
    ASSERT_TRUE(engine_.PrepareReport());
    const auto& items = engine_.Prepared().pages.at(0).items;
    ASSERT_GE(items.size(), 2u + 14u); // the title's memo and chart, two rows of seven
    EXPECT_EQ(items[0].text, "KRN Ltda\r\n");        // the template's variable; ReportTitle is no name we know
    EXPECT_TRUE(items[1].chart && items[1].chart->series.empty());
    EXPECT_EQ(items[2].text, "Produto 1");
    EXPECT_EQ(items[3].text, "2");
    EXPECT_FALSE(items[6].checked);
    EXPECT_EQ(items[7].text, "Produto 1");
    EXPECT_TRUE(items[8 + 5].checked);
    const QString path = dir_.filePath(QStringLiteral("real.pdf"));
    ASSERT_TRUE(ExportReportPdf(engine_.Prepared(), path));
    EXPECT_EQ(test::PdfPageCount(path.toStdString()), 1);
    EXPECT_NE(test::PdfPageText(path.toStdString(), 1).find("KRN Ltda"), std::string::npos);
}

TEST(ReportTemplateReader, BrokenXmlKeepsWhatCameBefore) {
    const ReportTemplate t = ReadReportTemplate(
        R"(<TfrxReport ReportOptions.Name="A"><TfrxReportPage><TfrxMasterData Height="20"><TfrxMemoView Text="x"/></TfrxMasterData><TfrxPageFooter )");
    EXPECT_EQ(t.reportName, "A");
    EXPECT_TRUE(ReadReportTemplate("not xml at all").pages.empty());
    // Saved as code page 1252 while declaring UTF-8.
    const ReportTemplate latin = ReadReportTemplate("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"Rela\xe7\xe3o\"/>");
    EXPECT_EQ(latin.reportName, QString::fromUtf8("Relação"));
}

TEST(ReportTemplateUnits, NumbersAndColours) {
    EXPECT_DOUBLE_EQ(ReportNumber("37,7953"), 37.7953);
    EXPECT_DOUBLE_EQ(ReportNumber("37.7953"), 37.7953);
    EXPECT_DOUBLE_EQ(ReportNumber("x"), 0);
    EXPECT_EQ(ReportColor("16711680"), QColor(0, 0, 255)); // BGR: blue
    EXPECT_EQ(ReportColor("clTeal"), QColor(0, 128, 128));
    EXPECT_FALSE(ReportColor("536870911").isValid());      // clNone
    EXPECT_FALSE(ReportColor("clNone").isValid());
}

// Expressions evaluated against one row and a host variable.
class Row : public ReportEvalContext {
public:
    ExprValue Field(const ReportExpression& e) override {
        if (e.name == u"VALOR") return ExprValue::Number(1234.5);
        if (e.name == u"NOME") return ExprValue::Text(QStringLiteral("  ana  "));
        if (e.name == u"DATA") return ExprValue::When(ExprValue::Type::Date, 45366); // 15/03/2024
        return {};
    }
    ExprValue Name(const QString& name) override {
        return name.compare(QStringLiteral("Titulo"), Qt::CaseInsensitive) == 0 ? ExprValue::Text(QStringLiteral("Vendas"))
                                                                               : ExprValue();
    }
    ExprValue System(ReportSystemValue v) override { return ExprValue::Number(v == ReportSystemValue::Page ? 3 : 7); }
    ExprValue Aggregate(const ReportExpression&) override { return ExprValue::Number(99); }
};

struct ExprCase {
    const char* name;
    const char* text;
    const char* expected;
};
class Expressions : public ::testing::TestWithParam<ExprCase> {};

TEST_P(Expressions, Evaluate) {
    Row row;
    const auto memo = ParseReportMemoText(QString::fromUtf8(GetParam().text));
    QString out;
    for (const auto& part : memo->parts) out += part.expr ? EvaluateReportExpression(*part.expr, row).ToText() : part.literal;
    EXPECT_EQ(out.toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Expressions,
    ::testing::Values(
        ExprCase{"FieldForms", "[Dados.\"VALOR\"]|[<Dados.\"VALOR\">]|[<Meus Dados.\"VALOR\">]", "1234,5|1234,5|1234,5"},
        ExprCase{"VariableAnyCase", "[TITULO] [titulo] [<Titulo>]", "Vendas Vendas Vendas"},
        ExprCase{"SystemValues", "[Page#]/[TotalPages#] [<Page#>] [Line#]", "3/7 3 7"},
        ExprCase{"Arithmetic", "[(1 + 2) * 3 - 10 / 4] [7 div 2] [7 mod 2] [-2 * 3] [1/0]", "6,5 3 1 -6 0"},
        ExprCase{"Concatenation", "[TITULO + ': ' + 'x''y'] [<Page#> + 1]", "Vendas: x'y 4"},
        ExprCase{"Comparisons", "[IIF(<Dados.\"VALOR\"> > 1000, 'alto', 'baixo')] [IIF((1 = 1) and not (2 < 1), 's', 'n')]", "alto s"},
        ExprCase{"FormatFloat", "[FormatFloat('#,##0.00', 1234567.891)] [FormatFloat('0.0', -0.25)] [FormatFloat('000', 7)] [FormatFloat('R$ #,##0.00;(#,##0.00)', -5)]",
                 "1.234.567,89 -0,3 007 (5,00)"},
        ExprCase{"FormatFloatExponent", "[FormatFloat('0.00E+00', 12345)] [FormatFloat('0.0E-0', -0.00123)] [FormatFloat('0.0e+0', -0.01)]",
                 "1,23E+04 -1,2E-3 -1,0e-2"},
        ExprCase{"FormatDateTime", "[FormatDateTime('dd/mm/yyyy', <Dados.\"DATA\">)] [FormatDateTime('d \"de\" mmmm \"de\" yyyy', Dados.\"DATA\")] [FormatDateTime('hh:nn', 0.5)]",
                 "15/03/2024 15 de março de 2024 12:00"},
        ExprCase{"DefaultDateText", "[Dados.\"DATA\"]", "15/03/2024"},
        ExprCase{"StringFunctions", "[UpperCase(Trim(<Dados.\"NOME\">))] [Copy('abcdef', 2, 3)] [Copy('abc', 5, 1)]|", "ANA bcd |"},
        ExprCase{"Aggregate", "[SUM(<Dados.\"VALOR\">, MasterData1)] [COUNT(MasterData1)]", "99 99"},
        ExprCase{"NotAnExpression", "a [1 +] b [sem fim", "a [1 +] b [sem fim"},
        // A character code is one Unicode character; a code past the last one names none.
        ExprCase{"CharacterCodes", "[#65] [#233] [#128512] [#1114112] [#99999999999]",
                 "A \u00e9 \U0001F600 [#1114112] [#99999999999]"},
        ExprCase{"UnknownNameIsEmpty", "<[NADA]>", "<>"},
        ExprCase{"NestedBracketsAndQuotes", "[IIF(1 = 1, '[x]', 'y')]", "[x]"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vaz
