// The formatted report's files: the definition (columns, variables, template) and the data rows.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/ServiceState.h"

namespace vaz {

inline constexpr const char* kReportDefinitionFile = "relato.rrl";
inline constexpr const char* kReportDataFile = "relato.dat";
inline constexpr const char* kReportTemplateFile = "relato.fr3";
inline constexpr std::string_view kDatasetEndMarker = "--FIM DO DATASET--";
inline constexpr std::string_view kVariableType = "VAR";
// The longest value an entry of the data file gives; longer entries are cut to it.
inline constexpr size_t kMaxReportValue = 25000;
// "KRN Report" names a report whose template names none.
inline constexpr const char* kDefaultReportName = "KRN Report";

// A definition file that cannot be used: a line that is not name;type;size, a type that is not
// one of the five, no marker line. Messages are UTF-8.
class EReportDefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The definition file, read: the columns and variable names in line order, and the template's
// lines (each followed by CR LF), as the host wrote them.
struct ReportDefinition {
    std::vector<ReportFieldDef> fields;
    std::vector<std::string> variables; // upper case
    std::string templateText;
};

// Reads a definition file's text. Lines end with CR LF or a bare LF. Each line before the marker
// "--FIM DO DATASET--" is name;type;size, where a type of VAR (any case) declares a variable and
// STRING, INTEGER, FLOAT, DATE and TIME (upper case only) define the next column; the size must
// be a decimal integer for every line. Every line after the first marker line, a second marker
// line included, belongs to the template. Raises EReportDefinitionError.
ReportDefinition ParseReportDefinition(std::string_view text);

// Loads a data file's entries into the table and the variables: code 0 stores the open row,
// codes 1-254 set a column of the open row, 255 assigns NAME=text to a declared variable (the
// name's case does not matter; an undeclared name is ignored). Lengths are two bytes in base
// 255. A value keeps at most kMaxReportValue bytes (the rest of a longer entry is skipped, so
// the next entry is read where it starts) and ends at its first zero byte. The file ends at its
// last byte, at an incomplete length or at an entry with no value byte (a length of 0 ends the
// loading). A row still open at the end is stored. A value that does not fit its column raises
// EReportDataError; the rows stored before it stay.
void LoadReportData(std::string_view bytes, ReportState& state);

// The import of the two received files, beside the program, into the report state, and the
// engine's questions for variable values. Main thread only.
class ReportImport {
public:
    // `loadTemplate` hands the cut-out template file to the report engine; a missing file is no
    // error for it. An empty loader only drops the file.
    using TemplateLoader = std::function<void(const std::string& path)>;

    ReportImport(ReportState& state, std::string directory, TemplateLoader loadTemplate = {});

    // Rebuilds the table, the variables and the template from relato.rrl and relato.dat in the
    // directory. Without relato.rrl nothing changes. relato.rrl and relato.fr3 are deleted once
    // the template is loaded, relato.dat once its entries are in (it stays when it cannot be
    // opened). A definition or data error raises EReportDefinitionError or EReportDataError,
    // and the files stay on disk for the host's developer to look at.
    void ImportaRelatorio();

    // The value of a declared variable, the name compared without regard to case (host text,
    // code page 1252); nothing for a name that was not declared.
    std::optional<std::string> frxReportGetValue(std::string_view name) const;

    std::string PathOf(const char* file) const;

private:
    ReportState& state_;
    std::string directory_;
    TemplateLoader loadTemplate_;
};

} // namespace vaz
