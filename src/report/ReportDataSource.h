// The rows a report reads ("Dados"), and the host's table seen as such a source.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "report/ReportExpression.h"
#include "services/ReportTable.h"

namespace vaz {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QString Name() const = 0;
    virtual size_t RowCount() const = 0;
    // The column with this name (case ignored); -1 when there is none.
    virtual int FieldIndex(const QString& name) const = 0;
    virtual ExprValue Value(size_t row, int field) const = 0;
};

// The answer for a name the report does not know itself (frxReportGetValue); nothing when the
// name is not declared.
using ReportVariableLookup = std::function<std::optional<QString>(const QString& name)>;

// The imported table under the name "Dados". Text is converted from code page 1252 as it is read.
class TableDataSource : public ReportDataSource {
public:
    explicit TableDataSource(const ReportTable& table, QString name = QStringLiteral("Dados"))
        : table_(table), name_(std::move(name)) {}
    QString Name() const override { return name_; }
    size_t RowCount() const override { return table_.RowCount(); }
    int FieldIndex(const QString& name) const override;
    ExprValue Value(size_t row, int field) const override;

private:
    const ReportTable& table_;
    QString name_;
};

} // namespace vaz
