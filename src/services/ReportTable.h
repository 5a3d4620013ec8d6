// The report's in-memory table (the host's ClientDataSet): typed columns and the rows the host sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vaz {

// A report value could not be read as its column's type, or named a column that does not exist.
// Messages are UTF-8.
class EReportDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ReportFieldType { String, Integer, Float, Date, Time };

// A calendar date as a day count from 30/12/1899 (day 0), the way the host's tools count them,
// so that dates subtract and compare as numbers.
struct ReportDate {
    int32_t days = 0;
    bool operator==(const ReportDate&) const = default;
};

// A time of day in milliseconds after midnight.
struct ReportTime {
    int32_t msecs = 0;
    bool operator==(const ReportTime&) const = default;
};

// One cell: empty (no value was sent), or a value of the column's type. Text stays in the host's
// code page 1252; the report engine converts it where it draws it.
using ReportValue = std::variant<std::monostate, std::string, int32_t, double, ReportDate, ReportTime>;

struct ReportFieldDef {
    std::string name; // as the host wrote it (code page 1252)
    ReportFieldType type = ReportFieldType::String;
    int size = 0;     // the longest text of a String column; 0 or less: no limit
};

// Conversions from the host's text to each type. A Brazilian workstation's forms are read
// (decimal comma with '.' grouping, dd/mm/yyyy), and so are the '.' decimal point and ISO dates
// (yyyy-mm-dd). Spaces around the text are ignored; an empty text is an empty value. Anything
// else raises EReportDataError.
ReportValue ReportValueFromText(ReportFieldType type, int size, std::string_view text);

// Day number <-> calendar date; the date must exist (1 <= month <= 12, day within its month,
// year 1 to 9999).
bool ReportDateFromYmd(int year, int month, int day, ReportDate& out);
void ReportDateToYmd(ReportDate date, int& year, int& month, int& day);

// The table: column definitions, rebuilt by each import, and the stored rows. A row is opened by
// the first value sent for it and stored by Post.
class ReportTable {
public:
    // Drops the columns and the rows (Close, then clearing the definitions).
    void Clear();
    void AddField(ReportFieldDef def) { fields_.push_back(std::move(def)); }
    // Empties the rows, keeping the columns.
    void Empty();

    // Assigns text to column `field` (numbered from 1) of the open row, opening a new row first
    // when none is open. Raises EReportDataError for a column that does not exist or a text
    // that is not a value of the column's type; the row stays as it was.
    void SetFieldText(size_t field, std::string_view text);
    // Stores the open row; does nothing when no row is open.
    void Post();
    bool RowOpen() const { return rowOpen_; }

    const std::vector<ReportFieldDef>& Fields() const { return fields_; }
    size_t FieldCount() const { return fields_.size(); }
    size_t RowCount() const { return fields_.empty() ? 0 : cells_.size() / fields_.size(); }
    // Column `field` (from 0) of stored row `row`.
    const ReportValue& Value(size_t row, size_t field) const { return cells_[row * fields_.size() + field]; }
    // The column with this name, compared without regard to ASCII case; -1 when there is none.
    int FieldIndex(std::string_view name) const;

private:
    std::vector<ReportFieldDef> fields_;
    std::vector<ReportValue> cells_; // stored rows, one after the other
    std::vector<ReportValue> open_;
    bool rowOpen_ = false;
};

// ASCII upper case of host text (the letters a-z; other bytes unchanged).
std::string ReportUpper(std::string_view text);

} // namespace vaz
