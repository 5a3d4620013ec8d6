// Expressions inside a template's memos: fields, variables, system values, aggregates, functions.
#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace vaz {

// A value while a report is prepared. Dates and times are day counts from 30/12/1899, the
// fraction being the time of day, so that they compare and subtract as numbers.
struct ExprValue {
    enum class Type : uint8_t { Null, Number, Text, Date, Time, DateTime, Bool };
    Type type = Type::Null;
    double num = 0;
    QString text;

    static ExprValue Number(double v) { return {Type::Number, v, {}}; }
    static ExprValue Text(QString s) { return {Type::Text, 0, std::move(s)}; }
    static ExprValue Bool(bool b) { return {Type::Bool, b ? 1.0 : 0.0, {}}; }
    static ExprValue When(Type t, double days) { return {t, days, {}}; }

    bool IsNull() const { return type == Type::Null; }
    bool IsNumeric() const { return type != Type::Null && type != Type::Text; }
    // Text as a Brazilian workstation shows it: decimal comma, dd/mm/yyyy, hh:mm:ss.
    QString ToText() const;
    double ToNumber() const;
    bool ToBool() const;
};

enum class ReportSystemValue { Page, TotalPages, Line, Date, Time };
enum class ReportAggregate { Sum, Count, Avg, Min, Max };

// A parsed expression: a small tree.
struct ReportExpression {
    enum class Op : uint8_t {
        Constant, Field, Name, System, Call, Aggregate, Negate, Not,
        Add, Subtract, Multiply, Divide, IntDivide, Modulo, And, Or,
        Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
        Invalid, // not an expression: evaluates to its own source text
    };
    Op op = Op::Constant;
    ExprValue constant;
    QString dataSet, name;     // Field: dataset and field; Name and Call: the name (upper case for Call)
    ReportSystemValue system = ReportSystemValue::Page;
    ReportAggregate aggregate = ReportAggregate::Sum;
    QString bandName;          // Aggregate: the band named as its second argument (or COUNT's first)
    int aggregateId = -1;      // set when a report is prepared
    mutable int fieldIndex = -2; // Field: the column, found at the first evaluation (-1: none)
    std::vector<std::shared_ptr<ReportExpression>> args;
};

// A memo's text cut into literal text and [expressions].
struct ReportMemoText {
    struct Part {
        QString literal;
        std::shared_ptr<ReportExpression> expr; // null for literal text
    };
    std::vector<Part> parts;
    bool usesTotalPages = false;
};

// What evaluating needs from the report being prepared.
class ReportEvalContext {
public:
    virtual ~ReportEvalContext() = default;
    virtual ExprValue Field(const ReportExpression& field) = 0;
    virtual ExprValue Name(const QString& name) = 0;
    virtual ExprValue System(ReportSystemValue which) = 0;
    virtual ExprValue Aggregate(const ReportExpression& aggregate) = 0;
};

// Parses one expression (without its square brackets). Never fails: text that is not an
// expression gives an Invalid node.
std::shared_ptr<ReportExpression> ParseReportExpression(const QString& text);
// Cuts a memo's text at its [ ] brackets (a bracket inside quotes or nested brackets stays in
// its expression).
std::shared_ptr<ReportMemoText> ParseReportMemoText(const QString& text);

ExprValue EvaluateReportExpression(const ReportExpression& e, ReportEvalContext& context);

// Calls fn(node) for every node of the tree.
template <typename Fn>
void ForEachReportNode(const std::shared_ptr<ReportExpression>& e, Fn&& fn) {
    if (!e) return;
    fn(*e);
    for (const auto& a : e->args) ForEachReportNode(a, fn);
}

} // namespace vaz
