// The demo's formatted report (menu entry 6): a sales report's definition and data files.
#pragma once

#include <string>

namespace vaz::host {

// relato.rrl: the columns REGIAO, PRODUTO, QTD, PRECO and DATA, the variables TITULO and CODIGO,
// and a template with a title (the title variable and a barcode of the code), a page header,
// a group per region with its total, the rows, a grand total and "Página n de m".
std::string SalesReportDefinition();

// relato.dat: `rows` sales, a new region every `perGroup` rows, and the two variables.
std::string SalesReportData(int rows, int perGroup);

} // namespace vaz::host
