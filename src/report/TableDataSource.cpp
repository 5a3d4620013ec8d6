// The host's table as the report's data source.
#include "report/ReportDataSource.h"

#include "base/Cp1252.h"

namespace vaz {

int TableDataSource::FieldIndex(const QString& name) const {
    return table_.FieldIndex(Utf8ToCp1252(name.toStdString()));
}

ExprValue TableDataSource::Value(size_t row, int field) const {
    if (field < 0 || row >= table_.RowCount() || static_cast<size_t>(field) >= table_.FieldCount()) return {};
    struct Visitor {
        ExprValue operator()(std::monostate) const { return {}; }
        ExprValue operator()(const std::string& s) const {
            // Plain ASCII needs no table.
            bool ascii = true;
            for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            return ExprValue::Text(ascii ? QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()))
                                         : QString::fromStdString(Cp1252ToUtf8(s)));
        }
        ExprValue operator()(int32_t v) const { return ExprValue::Number(v); }
        ExprValue operator()(double v) const { return ExprValue::Number(v); }
        ExprValue operator()(ReportDate d) const { return ExprValue::When(ExprValue::Type::Date, d.days); }
        ExprValue operator()(ReportTime t) const { return ExprValue::When(ExprValue::Type::Time, t.msecs / 86400000.0); }
    };
    return std::visit(Visitor{}, table_.Value(row, static_cast<size_t>(field)));
}

} // namespace vaz
