// The preview's exports, each read back with the tools a user's machine has: pdftotext, unzip
// for the XLSX parts, unrtf; the text grid and the dot-matrix bytes as written.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/Cp1252.h"
#include "report/ReportExport.h"
#include "support/CupsFixture.h"
#include "support/PdfText.h"
#include "support/SalesReportRig.h"
#include "windows/ReportPreview.h"

namespace vaz {
namespace {

// 60 rows, a region every 30: two pages.
constexpr int kRows = 60;
constexpr int kPerGroup = 30;

QByteArray RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class ReportExport : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    const PreparedReport& Prepared() const { return rig_.engine.Prepared(); }
    QByteArray Bytes(const QString& path) const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }

    QTemporaryDir dir_;
    test::SalesReportRig rig_{kRows, kPerGroup};
};

TEST_F(ReportExport, PdfTextIsSelectable) {
    const QString pdf = Path(QStringLiteral("vendas.pdf"));
    ASSERT_TRUE(ExportReport(Prepared(), ReportExportFormat::Pdf, pdf, QStringLiteral("Vendas")));
    ASSERT_EQ(test::PdfPageCount(pdf.toStdString()), static_cast<int>(Prepared().pages.size()));
    const std::string first = test::PdfPageText(pdf.toStdString(), 1);
    EXPECT_NE(first.find("Região: Regiao 1"), std::string::npos) << first;
    EXPECT_NE(first.find("Produto 3"), std::string::npos);
    EXPECT_NE(first.find("3,50"), std::string::npos);
}

TEST_F(ReportExport, TextKeepsTheLayoutOnAMonospaceGrid) {
    const QString text = ReportAsText(Prepared());
    const QStringList pages = text.split(u'\f');
    ASSERT_EQ(pages.size(), static_cast<int>(Prepared().pages.size()));
    const QStringList lines = pages[0].split(u'\n');
    // Page header, group header, then the rows, each on its own line in page order.
    int header = -1, group = -1, row1 = -1, row2 = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QStringLiteral("Produto")) && line.contains(QStringLiteral("Qtd"))) header = i;
        if (line.startsWith(QStringLiteral("Região: Regiao 1"))) group = i;
        if (line.startsWith(QStringLiteral("Produto 1 "))) row1 = i;
        if (line.startsWith(QStringLiteral("Produto 2 "))) row2 = i;
    }
    ASSERT_GE(header, 0) << text.toStdString();
    EXPECT_LT(header, group);
    EXPECT_LT(group, row1);
    EXPECT_EQ(row2, row1 + 1);
    // Right-aligned columns end in the same place: the quantities under "Qtd", prices under "Preço".
    const QString h = lines[header], r1 = lines[row1], r2 = lines[row2];
    const int qtdEnd = static_cast<int>(h.indexOf(QStringLiteral("Qtd"))) + 3;
    EXPECT_EQ(r1.mid(qtdEnd - 1, 1), QStringLiteral("1")) << r1.toStdString();
    EXPECT_EQ(r1.mid(qtdEnd - 2, 1), QStringLiteral(" "));
    EXPECT_EQ(r1.size(), r2.size()); // "1,50" and "2,50" end together
    EXPECT_TRUE(r1.endsWith(QStringLiteral("1,50")));
    EXPECT_EQ(h.size(), r1.size()); // the header's "Preço" ends where the prices end
    // The columns stand at 10 characters to the inch: the products start at the 10 mm margin,
    // "Qtd" ends at 10 mm + 400 px less the memo's gap.
    EXPECT_EQ(r1.indexOf(u'P'), static_cast<int>(std::lround((10 * kReportUnitsPerMm + 2) / kTextCellWidth)));
    EXPECT_EQ(qtdEnd, static_cast<int>(std::lround((10 * kReportUnitsPerMm + 400 - 2) / kTextCellWidth)));
}

TEST_F(ReportExport, RtfReadsBackWithItsTextAndPages) {
    const QString rtf = Path(QStringLiteral("vendas.rtf"));
    ASSERT_TRUE(ExportReport(Prepared(), ReportExportFormat::Rtf, rtf, QStringLiteral("Vendas")));
    const QByteArray raw = Bytes(rtf);
    EXPECT_TRUE(raw.startsWith("{\\rtf1"));
    EXPECT_EQ(raw.count("\\page\n"), static_cast<int>(Prepared().pages.size()) - 1);
    EXPECT_TRUE(raw.contains("\\b")); // the bold header
    // unrtf writes the document's code page, 1252, as it is.
    const QString text = QString::fromStdString(
        Cp1252ToUtf8(RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtf}).toStdString()));
    EXPECT_TRUE(text.contains(QStringLiteral("Região: Regiao 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Regiao 2")));
    // One paragraph per band line: a row's product, quantity and price stay on one line.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Produto 7\\s+7\\s+7,50"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total da região\\s+465")))); // 1 + ... + 30
}

TEST_F(ReportExport, XlsxHasOneRowPerBandLineAndNumbersAsNumbers) {
    const QString xlsx = Path(QStringLiteral("vendas.xlsx"));
    ASSERT_TRUE(ExportReport(Prepared(), ReportExportFormat::Xlsx, xlsx, QStringLiteral("Vendas")));
    const QString sheet = QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx,
                                                                           QStringLiteral("xl/worksheets/sheet1.xml")}));
    const QString strings = QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx,
                                                                             QStringLiteral("xl/sharedStrings.xml")}));
    const QString book = QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx,
                                                                          QStringLiteral("xl/workbook.xml")}));
    EXPECT_TRUE(book.contains(QStringLiteral("name=\"Vendas\"")));
    // Rows: per page a page header, then per region a header, its rows and its footer.
    const int pages = static_cast<int>(Prepared().pages.size());
    const int groups = kRows / kPerGroup;
    EXPECT_EQ(sheet.count(QStringLiteral("<row ")), pages + groups * 2 + kRows) << sheet.left(2000).toStdString();

    // The shared strings in their order; a string cell holds its index.
    QStringList shared;
    QRegularExpression si(QStringLiteral("<t[^>]*>([^<]*)</t>"));
    for (auto it = si.globalMatch(strings); it.hasNext();) shared << it.next().captured(1);
    auto cell = [&](int row, char column) -> QString {
        const QRegularExpression c(QStringLiteral("<c r=\"%1%2\"([^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>").arg(QChar(column)).arg(row));
        const QRegularExpressionMatch m = c.match(sheet);
        if (!m.hasMatch()) return QStringLiteral("<none>");
        if (m.captured(1).contains(QStringLiteral("t=\"s\""))) return QStringLiteral("s:") + shared.value(m.captured(2).toInt());
        return QStringLiteral("n:") + m.captured(2);
    };
    EXPECT_EQ(cell(1, 'A'), QStringLiteral("s:Produto"));
    EXPECT_EQ(cell(1, 'C'), QStringLiteral("s:Preço"));
    EXPECT_EQ(cell(2, 'A'), QStringLiteral("s:Região: Regiao 1"));
    EXPECT_EQ(cell(3, 'A'), QStringLiteral("s:Produto 1"));
    EXPECT_EQ(cell(3, 'B'), QStringLiteral("n:1"));   // the quantity
    EXPECT_EQ(cell(3, 'C'), QStringLiteral("n:1.5")); // "1,50" on the page, 1.5 in the cell
    EXPECT_EQ(cell(3 + kPerGroup, 'B'), QStringLiteral("n:465")); // the group's sum
    // The price keeps its display format as the cell's number format.
    const QString styles = QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx,
                                                                            QStringLiteral("xl/styles.xml")}));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00\""))) << styles.toStdString();
}

TEST_F(ReportExport, DotMatrixCarriesPrinterCodes) {
    const QByteArray bytes = ReportAsDotMatrix(Prepared());
    EXPECT_TRUE(bytes.startsWith("\x1B@\x1B" "C")); // reset, then the page length in lines
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 70u); // 297 mm at 6 lines to the inch
    EXPECT_FALSE(bytes.contains('\x0F')); // the text fits in 80 columns: no condensed print
    EXPECT_EQ(bytes.count('\f'), static_cast<int>(Prepared().pages.size()));
    EXPECT_TRUE(bytes.endsWith('\f'));
    // The bold page header between ESC E and ESC F; plain rows without them; CR LF line ends.
    EXPECT_TRUE(bytes.contains("\x1B" "EProduto\x1B" "F"));
    EXPECT_TRUE(bytes.contains("Produto 1 "));
    EXPECT_TRUE(bytes.contains("\r\n"));
    // Code page 1252, as the host's own print data: "Região" with 0xE3.
    EXPECT_TRUE(bytes.contains("Regi\xE3o:"));
    // The same text as the plain export once the codes are taken out.
    QByteArray plain = bytes.mid(5); // after ESC @ ESC C n
    plain.replace("\x1B" "E", "").replace("\x1B" "F", "").replace("\r\n", "\n");
    EXPECT_EQ(QString::fromStdString(Cp1252ToUtf8(plain.toStdString())), ReportAsText(Prepared()) + u'\f');
}

TEST(ReportExportWide, CondensedPrintForPagesWiderThan80Columns) {
    test::SalesReportRig rig(10, 10);
    rig.engine.SetPageSetup(ReportPageSetup{297, 210, 100, 10, 10, 10}); // prices end past column 90
    rig.engine.PrepareReport();
    const QByteArray bytes = ReportAsDotMatrix(rig.engine.Prepared());
    EXPECT_EQ(bytes.mid(5, 1), QByteArray("\x0F")); // condensed after the page length
    EXPECT_TRUE(bytes.endsWith("\f\x12"));          // and back to normal at the end
}

TEST_F(ReportExport, FromThePreviewSavedAndPrintedRaw) {
    ReportPreview preview(rig_.engine, QStringLiteral("Vendas"));
    const QString prn = Path(QStringLiteral("vendas.prn"));
    ASSERT_TRUE(preview.Export(ReportExportFormat::DotMatrix, prn));
    EXPECT_EQ(Bytes(prn), ReportAsDotMatrix(Prepared()));

    test::CupsFixture cups;
    cups.AddRawQueue("Matricial");
    rig_.engine.printerName = QStringLiteral("Matricial");
    ASSERT_TRUE(preview.PrintDotMatrix());
    const auto job = cups.WaitForJob("Matricial", 1);
    EXPECT_EQ(QByteArray::fromStdString(job.data), ReportAsDotMatrix(Prepared())); // raw: unchanged
    EXPECT_EQ(job.title, "Vendas");
}

TEST(ReportExportErrors, AFileThatCannotBeWrittenIsReported) {
    test::SalesReportRig rig(5, 5);
    for (ReportExportFormat f : {ReportExportFormat::Pdf, ReportExportFormat::Text, ReportExportFormat::Rtf,
                                 ReportExportFormat::Xlsx, ReportExportFormat::DotMatrix})
        EXPECT_FALSE(ExportReport(rig.engine.Prepared(), f, QStringLiteral("/nonexistent/dir/out"), QStringLiteral("x")))
            << ReportExportSuffix(f).toStdString();
}

} // namespace
} // namespace vaz
