// The demo's sales report files, built in memory.
#include "DemoReport.h"

#include <cstdio>

namespace vaz::host {

namespace {

// The template, in the report designer's own XML. Accented letters are written as character
// references so that the file is the same bytes whatever code page carries it.
constexpr const char* kTemplate = R"FR3(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.2.3" ReportOptions.Name="Vendas por regi&#227;o">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="90" Top="0" Width="718,1107">
      <TfrxMemoView Name="Titulo" Left="0" Top="4" Width="460" Height="30" Font.Color="8388608" Font.Height="-21" Font.Name="Arial" Font.Style="1" Text="[TITULO]"/>
      <TfrxMemoView Name="Emissao" Left="0" Top="40" Width="460" Height="20" Font.Height="-12" Font.Name="Arial" Text="Emitido em [Date] &#224;s [FormatDateTime('hh:nn', Time)] - c&#243;digo [CODIGO]"/>
      <TfrxBarCodeView Name="Codigo" Left="480" Top="4" Width="236" Height="60" BarType="bcCode128" Expression="&#60;CODIGO&#62;" ShowText="True"/>
      <TfrxLineView Name="Linha" Left="0" Top="80" Width="718" Height="0" Frame.Typ="4" Frame.Width="2" Frame.Color="8388608"/>
    </TfrxReportTitle>
    <TfrxPageHeader Name="PageHeader1" Height="24" Top="100" Width="718,1107">
      <TfrxMemoView Name="CabProduto" Left="0" Top="2" Width="300" Height="20" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="8" Text="Produto"/>
      <TfrxMemoView Name="CabData" Left="300" Top="2" Width="100" Height="20" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="8" HAlign="haCenter" Text="Data"/>
      <TfrxMemoView Name="CabQtd" Left="400" Top="2" Width="80" Height="20" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="8" HAlign="haRight" Text="Qtd"/>
      <TfrxMemoView Name="CabPreco" Left="480" Top="2" Width="110" Height="20" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="8" HAlign="haRight" Text="Pre&#231;o"/>
      <TfrxMemoView Name="CabTotal" Left="590" Top="2" Width="128" Height="20" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="8" HAlign="haRight" Text="Total"/>
    </TfrxPageHeader>
    <TfrxGroupHeader Name="GroupHeader1" Height="26" Top="140" Width="718,1107" Condition="Dados.&#34;REGIAO&#34;">
      <TfrxMemoView Name="Regiao" Left="0" Top="3" Width="718" Height="20" Fill.BackColor="15790320" Font.Height="-14" Font.Name="Arial" Font.Style="1" Text="Regi&#227;o: [Dados.&#34;REGIAO&#34;]"/>
    </TfrxGroupHeader>
    <TfrxMasterData Name="MasterData1" Height="20" Top="180" Width="718,1107" DataSet="frxDBDataset1" DataSetName="Dados" RowCount="0">
      <TfrxMemoView Name="Produto" Left="0" Top="0" Width="300" Height="20" Font.Height="-13" Font.Name="Arial" DataSetName="Dados" DataField="PRODUTO"/>
      <TfrxMemoView Name="Data" Left="300" Top="0" Width="100" Height="20" Font.Height="-13" Font.Name="Arial" HAlign="haCenter" DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd/mm/yyyy" Text="[Dados.&#34;DATA&#34;]"/>
      <TfrxMemoView Name="Qtd" Left="400" Top="0" Width="80" Height="20" Font.Height="-13" Font.Name="Arial" HAlign="haRight" Text="[Dados.&#34;QTD&#34;]"/>
      <TfrxMemoView Name="Preco" Left="480" Top="0" Width="110" Height="20" Font.Height="-13" Font.Name="Arial" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Dados.&#34;PRECO&#34;]"/>
      <TfrxMemoView Name="Total" Left="590" Top="0" Width="128" Height="20" Font.Height="-13" Font.Name="Arial" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="#,##0.00" Text="[&#60;Dados.&#34;QTD&#34;&#62; * &#60;Dados.&#34;PRECO&#34;&#62;]"/>
    </TfrxMasterData>
    <TfrxGroupFooter Name="GroupFooter1" Height="28" Top="220" Width="718,1107">
      <TfrxMemoView Name="TotalRegiao" Left="300" Top="2" Width="418" Height="22" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="4" HAlign="haRight" Text="[COUNT(MasterData1)] vendas em [Dados.&#34;REGIAO&#34;]: R$ [FormatFloat('#,##0.00', SUM(&#60;Dados.&#34;QTD&#34;&#62; * &#60;Dados.&#34;PRECO&#34;&#62;, MasterData1))]"/>
    </TfrxGroupFooter>
    <TfrxReportSummary Name="ReportSummary1" Height="34" Top="270" Width="718,1107">
      <TfrxMemoView Name="TotalGeral" Left="300" Top="6" Width="418" Height="24" Font.Height="-15" Font.Name="Arial" Font.Style="1" Frame.Typ="12" Frame.Width="2" HAlign="haRight" Text="Total geral: R$ [FormatFloat('#,##0.00', SUM(&#60;Dados.&#34;QTD&#34;&#62; * &#60;Dados.&#34;PRECO&#34;&#62;))]"/>
    </TfrxReportSummary>
    <TfrxPageFooter Name="PageFooter1" Height="24" Top="330" Width="718,1107">
      <TfrxMemoView Name="Pagina" Left="518" Top="4" Width="200" Height="18" Font.Height="-12" Font.Name="Arial" HAlign="haRight" Text="P&#225;gina [Page#] de [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>)FR3";

void Entry(std::string& out, int code, const std::string& value) {
    out += static_cast<char>(code);
    out += static_cast<char>(value.size() / 255);
    out += static_cast<char>(value.size() % 255);
    out += value;
}

const char* const kRegions[] = {"Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"};
const char* const kProducts[] = {"Caf\xe9 torrado 500 g", "A\xe7\xfa" "car cristal 1 kg", "Feij\xe3o carioca 1 kg",
                                 "Arroz agulhinha 5 kg", "\xd3leo de soja 900 ml", "Farinha de mandioca 1 kg"};

} // namespace

std::string SalesReportDefinition() {
    std::string out = "REGIAO;STRING;30\r\nPRODUTO;STRING;40\r\nQTD;INTEGER;0\r\nPRECO;FLOAT;0\r\nDATA;DATE;0\r\n"
                      "TITULO;VAR;0\r\nCODIGO;VAR;0\r\n--FIM DO DATASET--\r\n";
    // The template's lines, each ended by CR LF, as the host's files carry them.
    for (const char* p = kTemplate; *p; ++p) {
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out + "\r\n";
}

std::string SalesReportData(int rows, int perGroup) {
    std::string out;
    out.reserve(static_cast<size_t>(rows) * 64 + 64);
    Entry(out, 255, "TITULO=Vendas por regi\xe3o - mar\xe7o de 2024");
    Entry(out, 255, "codigo=VND-2024-03");
    char text[64];
    for (int r = 0; r < rows; ++r) {
        const int group = perGroup > 0 ? r / perGroup : 0;
        std::snprintf(text, sizeof text, "%s %d", kRegions[group % 5], group / 5 + 1);
        Entry(out, 1, text);
        Entry(out, 2, kProducts[r % 6]);
        Entry(out, 3, std::to_string(r % 7 + 1));
        std::snprintf(text, sizeof text, "%d,%02d", 3 + r % 40, (r * 37) % 100);
        Entry(out, 4, text);
        std::snprintf(text, sizeof text, "%02d/03/2024", r % 28 + 1);
        Entry(out, 5, text);
        out += '\0';
    }
    return out;
}

} // namespace vaz::host
