// A small sales report for the preview and export tests: a table of rows grouped by region, a
// template with a page header, a group header and footer, the rows and a summary, and the engine.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "report/ReportDataSource.h"
#include "report/ReportEngine.h"
#include "services/ReportTable.h"

namespace vaz::test {

// Columns REGIAO, PRODUTO, QTD (integer) and PRECO (float): `rows` rows, a new region every
// `perGroup` rows; row r sells r + 1 units of "Produto r+1" at r + 1,50.
inline ReportTable SalesTable(int rows, int perGroup) {
    ReportTable t;
    t.AddField({"REGIAO", ReportFieldType::String, 20});
    t.AddField({"PRODUTO", ReportFieldType::String, 30});
    t.AddField({"QTD", ReportFieldType::Integer, 0});
    t.AddField({"PRECO", ReportFieldType::Float, 0});
    for (int r = 0; r < rows; ++r) {
        t.SetFieldText(1, "Regiao " + std::to_string(r / perGroup + 1));
        t.SetFieldText(2, "Produto " + std::to_string(r + 1));
        t.SetFieldText(3, std::to_string(r + 1));
        t.SetFieldText(4, std::to_string(r + 1) + ",50");
        t.Post();
    }
    return t;
}

// Bands of 20 pixels on A4 with 10 mm margins: 50 rows and their group bands fill about a page.
inline QByteArray SalesTemplate(const QString& extraBands = {}) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.2.3" ReportOptions.Name="Vendas">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="PH" Top="0" Height="20">
      <TfrxMemoView Name="CabProduto" Left="0" Top="0" Width="300" Height="20" Font.Name="Arial" Font.Height="-13" Font.Style="1" Text="Produto"/>
      <TfrxMemoView Name="CabQtd" Left="300" Top="0" Width="100" Height="20" Font.Name="Arial" Font.Height="-13" Font.Style="1" HAlign="haRight" Text="Qtd"/>
      <TfrxMemoView Name="CabPreco" Left="400" Top="0" Width="150" Height="20" Font.Name="Arial" Font.Height="-13" Font.Style="1" HAlign="haRight" Text="Preço"/>
    </TfrxPageHeader>
    <TfrxGroupHeader Name="GH" Top="40" Height="20" Condition="Dados.&#34;REGIAO&#34;">
      <TfrxMemoView Name="Regiao" Left="0" Top="0" Width="400" Height="20" Font.Name="Arial" Font.Height="-13" Font.Style="1" Text="Região: [Dados.&#34;REGIAO&#34;]"/>
    </TfrxGroupHeader>
    <TfrxMasterData Name="MasterData1" Top="80" Height="20" DataSetName="Dados">
      <TfrxMemoView Name="Produto" Left="0" Top="0" Width="300" Height="20" Font.Name="Arial" Font.Height="-13" DataSetName="Dados" DataField="PRODUTO"/>
      <TfrxMemoView Name="Qtd" Left="300" Top="0" Width="100" Height="20" Font.Name="Arial" Font.Height="-13" HAlign="haRight" Text="[Dados.&#34;QTD&#34;]"/>
      <TfrxMemoView Name="Preco" Left="400" Top="0" Width="150" Height="20" Font.Name="Arial" Font.Height="-13" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Dados.&#34;PRECO&#34;]"/>
    </TfrxMasterData>
    <TfrxGroupFooter Name="GF" Top="120" Height="20">
      <TfrxMemoView Name="TotalRegiao" Left="0" Top="0" Width="300" Height="20" Font.Name="Arial" Font.Height="-13" Text="Total da região"/>
      <TfrxMemoView Name="SomaQtd" Left="300" Top="0" Width="100" Height="20" Font.Name="Arial" Font.Height="-13" HAlign="haRight" Text="[SUM(&#60;Dados.&#34;QTD&#34;&#62;,MasterData1)]"/>
    </TfrxGroupFooter>
    %1
  </TfrxReportPage>
</TfrxReport>)")
        .arg(extraBands)
        .toUtf8();
}

// The engine over the sales table, prepared.
struct SalesReportRig {
    SalesReportRig(int rows, int perGroup, const QString& extraBands = {})
        : table(SalesTable(rows, perGroup)), source(table) {
        engine.LoadFromXml(SalesTemplate(extraBands));
        engine.SetDataSource(&source);
        engine.SetStartTime(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        engine.PrepareReport();
    }
    ReportTable table;
    TableDataSource source;
    ReportEngine engine;
};

} // namespace vaz::test
