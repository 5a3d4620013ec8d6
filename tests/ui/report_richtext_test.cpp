// Rich text objects: the RTF read into styled runs, found inside a property dump, filled from the
// data and drawn into a PDF.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "report/ReportDataSource.h"
#include "report/ReportEngine.h"
#include "report/ReportRenderer.h"
#include "report/ReportRichText.h"
#include "services/ReportTable.h"
#include "support/PdfText.h"

namespace vaz {
namespace {

// The runs in a short form: paragraphs split by " / ", styled runs as "b:", "i:", "u:", a size
// "12pt:" and a colour "#ff0000:" before their text, in brackets.
QString Shape(const ReportRichText& rich) {
    QStringList paragraphs;
    for (const ReportRichParagraph& p : rich.paragraphs) {
        QString out;
        if (p.align & Qt::AlignHCenter) out += QStringLiteral("(center)");
        if (p.align & Qt::AlignRight) out += QStringLiteral("(right)");
        for (const ReportRichRun& r : p.runs) {
            QString style;
            if (r.bold) style += QStringLiteral("b:");
            if (r.italic) style += QStringLiteral("i:");
            if (r.underline) style += QStringLiteral("u:");
            if (r.pointSize > 0) style += QStringLiteral("%1pt:").arg(r.pointSize);
            if (r.color.isValid()) style += r.color.name() + u':';
            out += style.isEmpty() ? r.text : u'[' + style + r.text + u']';
        }
        paragraphs << out;
    }
    return paragraphs.join(QStringLiteral(" / "));
}

TEST(ReportRichText, ReadsTextAndStyles) {
    const struct {
        const char* rtf;
        const char* shape;
    } cases[] = {
        {R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Ol\'e1 {\b mundo}\par fim}\par})",
         "[10pt:Olá ][b:10pt:mundo] / [10pt:fim]"},
        {R"({\rtf1 a\b b\b0 c\i d\i0\ul e\ulnone f})", "a[b:b]c[i:d][u:e]f"},
        {R"({\rtf1{\colortbl ;\red255\green0\blue0;}x\cf1 y\cf0 z})", "x[#ff0000:y]z"},
        {R"({\rtf1 pre\u8364?o \u-3913?!})", "pre€o \uF0B7!"},                 // \u with its fallback dropped
        {R"({\rtf1\pard\qc Centro\par\pard\qr Direita\par Ainda})", "(center)Centro / (right)Direita / (right)Ainda"},
        {R"({\rtf1{\*\generator Riched20;}{\info{\title T}}{\stylesheet{x}}texto\line linha\tab fim})", "texto\nlinha\tfim"},
        {R"({\rtf1 chaves \{ e \} e barra \\})", "chaves { e } e barra \\"},
        {"Sem RTF\r\nduas linhas", "Sem RTF / duas linhas"},
        // Broken input: nothing read past the end, no crash, what was text stays text.
        {R"({\rtf1 {{{{ texto \'z)", " texto "},
        {R"({\rtf1 fim\)", "fim"},
        {R"(}}}{\rtf1 a}}}} b)", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shape(ParseRtf(QByteArray(c.rtf))), QString::fromUtf8(c.shape)) << c.rtf;
}

TEST(ReportRichText, DeepNestingIsSafe) {
    QByteArray rtf = "{\\rtf1 ";
    rtf += QByteArray(100000, '{') + "fundo" + QByteArray(100000, '}') + "}";
    EXPECT_EQ(Shape(ParseRtf(rtf)), QStringLiteral("fundo"));
}

TEST(ReportRichText, FoundInAPropertyDump) {
    // A property dump: a name, some bytes, the RTF (with a brace escaped inside), then more.
    const QByteArray rtf = R"({\rtf1 a \} b {\b c}})";
    const QByteArray dump = QByteArray("\x08RichEdit\x0A\x01\x02", 12) + rtf + QByteArray("\x00\x07tail}", 7);
    EXPECT_EQ(FindRtf(QString::fromLatin1(dump.toHex().toUpper())), rtf);
    EXPECT_EQ(FindRtf(QString::fromLatin1(rtf)), rtf);
    EXPECT_TRUE(FindRtf(QStringLiteral("00FF00")).isEmpty());
}

TEST(ReportRichText, FilledFromTheDataAndDrawnInThePdf) {
    ReportTable table;
    table.AddField({"NOME", ReportFieldType::String, 20});
    table.AddField({"VALOR", ReportFieldType::Float, 0});
    const char* rows[][2] = {{"Ana", "10,5"}, {"Bruno", "3"}};
    for (const auto& row : rows) {
        table.SetFieldText(1, row[0]);
        table.SetFieldText(2, row[1]);
        table.Post();
    }
    TableDataSource source(table);
    // The RTF as a designer stores it: in an attribute, XML-escaped.
    const QString rtf = QStringLiteral(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Cliente {\b [Dados."NOME"]}\par deve [Dados."VALOR"]\par})");
    const QByteArray xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.2.3">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Top="0" Height="60" DataSetName="Dados" Stretched="True">
      <TfrxRichView Name="Rich1" Left="0" Top="0" Width="400" Height="20" StretchMode="smActualHeight" Font.Name="Arial" Font.Height="-13" RichEdit="%1"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)").arg(rtf.toHtmlEscaped()).toUtf8();
    ReportEngine engine;
    engine.LoadFromXml(xml);
    engine.SetDataSource(&source);
    ASSERT_TRUE(engine.PrepareReport());
    const auto& items = engine.Prepared().pages.at(0).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, QStringLiteral("Cliente Ana\ndeve 10,5"));
    EXPECT_EQ(items[1].text, QStringLiteral("Cliente Bruno\ndeve 3"));
    EXPECT_TRUE(items[0].html.contains(QStringLiteral("font-weight:bold;font-size:16px;\">Ana<"))) << items[0].html.toStdString();
    // Stretched to its two lines of 12 points, more than the 20 pixels it was drawn with.
    EXPECT_GT(items[0].rect.height(), 2 * 16);
    EXPECT_LT(items[0].rect.height(), 60);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rich.pdf"));
    ASSERT_TRUE(ExportReportPdf(engine.Prepared(), pdf));
    const std::vector<test::PdfWord> words = test::PdfWords(pdf.toStdString());
    auto find = [&](const std::string& w) -> const test::PdfWord* {
        for (const test::PdfWord& x : words)
            if (x.text == w) return &x;
        return nullptr;
    };
    const test::PdfWord* ana = find("Ana");
    const test::PdfWord* deve = find("deve");
    const test::PdfWord* bruno = find("Bruno");
    ASSERT_TRUE(ana && deve && bruno);
    EXPECT_GT(deve->yMin, ana->yMax - 1); // the second paragraph under the first
    EXPECT_GT(bruno->yMin, deve->yMax - 1); // the next row under the stretched first
    EXPECT_NEAR(ana->yMax - ana->yMin, 12 * 1.15, 3); // 12-point text (the box holds the line's ascent and descent)
}

} // namespace
} // namespace vaz
