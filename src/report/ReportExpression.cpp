// Parsing and evaluating the expressions of a template's memos.
#include "report/ReportExpression.h"

#include <QDateTime>
#include <cmath>

#include "report/ReportFormat.h"

namespace vaz {

namespace {

using Op = ReportExpression::Op;
using Node = std::shared_ptr<ReportExpression>;

// Expressions are evaluated recursively: a bound on their size bounds the stack they need.
constexpr int kMaxNodes = 2000;
constexpr int kMaxDepth = 200;
thread_local int nodesMade = 0;

struct ParseError {};

Node Make(Op op) {
    if (++nodesMade > kMaxNodes) throw ParseError{};
    auto n = std::make_shared<ReportExpression>();
    n->op = op;
    return n;
}

Node Binary(Op op, Node a, Node b) {
    Node n = Make(op);
    n->args = {std::move(a), std::move(b)};
    return n;
}

bool IdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

// A recursive-descent parser over the text; precedence, low to high: or/xor, and, comparison,
// + -, * / div mod, unary.
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    Node Parse() {
        nodesMade = 0;
        Node n = Or();
        Skip();
        if (i_ != s_.size()) throw ParseError{};
        return n;
    }

private:
    void Skip() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    }
    bool Peek(QChar c) {
        Skip();
        return i_ < s_.size() && s_[i_] == c;
    }
    bool Take(QChar c) {
        if (!Peek(c)) return false;
        ++i_;
        return true;
    }
    // A word operator (and, or, div ...), not the start of a longer name.
    bool TakeWord(const char* word) {
        Skip();
        const QString w = QString::fromLatin1(word);
        if (s_.mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        if (i_ + w.size() < s_.size() && IdentChar(s_[i_ + w.size()])) return false;
        i_ += w.size();
        return true;
    }

    Node Or() {
        Node n = And();
        for (;;) {
            if (TakeWord("or") || TakeWord("xor")) n = Binary(Op::Or, n, And());
            else return n;
        }
    }
    Node And() {
        Node n = Comparison();
        while (TakeWord("and")) n = Binary(Op::And, n, Comparison());
        return n;
    }
    Node Comparison() {
        Node n = Sum();
        for (;;) {
            Skip();
            if (i_ >= s_.size()) return n;
            const QString two = s_.mid(i_, 2);
            if (two == u"<>") { i_ += 2; n = Binary(Op::NotEqual, n, Sum()); }
            else if (two == u"<=") { i_ += 2; n = Binary(Op::LessEqual, n, Sum()); }
            else if (two == u">=") { i_ += 2; n = Binary(Op::GreaterEqual, n, Sum()); }
            else if (s_[i_] == u'=') { ++i_; n = Binary(Op::Equal, n, Sum()); }
            else if (s_[i_] == u'<' && !ReferenceAhead()) { ++i_; n = Binary(Op::Less, n, Sum()); }
            else if (s_[i_] == u'>') { ++i_; n = Binary(Op::Greater, n, Sum()); }
            else return n;
        }
    }
    Node Sum() {
        Node n = Product();
        for (;;) {
            if (Take(u'+')) n = Binary(Op::Add, n, Product());
            else if (Take(u'-')) n = Binary(Op::Subtract, n, Product());
            else return n;
        }
    }
    Node Product() {
        Node n = Unary();
        for (;;) {
            if (Take(u'*')) n = Binary(Op::Multiply, n, Unary());
            else if (Take(u'/')) n = Binary(Op::Divide, n, Unary());
            else if (TakeWord("div")) n = Binary(Op::IntDivide, n, Unary());
            else if (TakeWord("mod")) n = Binary(Op::Modulo, n, Unary());
            else return n;
        }
    }
    Node Unary() {
        // Parentheses and signs nest without making nodes; bound them too.
        if (++depth_ > kMaxDepth) throw ParseError{};
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        if (Take(u'-')) {
            Node n = Make(Op::Negate);
            n->args = {Unary()};
            return n;
        }
        if (Take(u'+')) return Unary();
        if (TakeWord("not")) {
            Node n = Make(Op::Not);
            n->args = {Unary()};
            return n;
        }
        return Primary();
    }

    // '<' opens a reference such as <Dados."NOME"> or <Page#> when a name follows it and a
    // '>' closes it on the same stretch of text.
    bool ReferenceAhead() const {
        if (i_ + 1 >= s_.size() || !IdentStart(s_[i_ + 1])) return false;
        bool inQuote = false;
        for (qsizetype j = i_ + 1; j < s_.size(); ++j) {
            if (s_[j] == u'"') inQuote = !inQuote;
            else if (!inQuote && s_[j] == u'>') return true;
            else if (!inQuote && (s_[j] == u'<' || s_[j] == u'(' || s_[j] == u')' || s_[j] == u'\'')) return false;
        }
        return false;
    }

    Node Primary() {
        Skip();
        if (i_ >= s_.size()) throw ParseError{};
        const QChar c = s_[i_];
        if (c == u'(') {
            ++i_;
            Node n = Or();
            if (!Take(u')')) throw ParseError{};
            return n;
        }
        if (c == u'\'') return StringLiteral();
        if (c == u'#' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit()) { // #13: a character
            ++i_;
            const qsizetype start = i_;
            while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            // A code past the last Unicode character names none: not an expression.
            bool isNumber = false;
            const uint code = s_.mid(start, i_ - start).toUInt(&isNumber);
            if (!isNumber || code > 0x10FFFF) throw ParseError{};
            const char32_t character = code;
            Node n = Make(Op::Constant);
            n->constant = ExprValue::Text(code <= 0xFFFF ? QString(QChar(static_cast<char16_t>(code)))
                                                         : QString::fromUcs4(&character, 1));
            return n;
        }
        if (c.isDigit() || (c == u'.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit())) return NumberLiteral();
        if (c == u'<') {
            if (!ReferenceAhead()) throw ParseError{};
            const qsizetype end = s_.indexOf(u'>', i_);
            const QString inner = s_.mid(i_ + 1, end - i_ - 1).trimmed();
            i_ = end + 1;
            return Reference(inner);
        }
        if (c == u'"') { // a quoted field name alone: "NOME"
            const qsizetype end = s_.indexOf(u'"', i_ + 1);
            if (end < 0) throw ParseError{};
            Node n = Make(Op::Field);
            n->name = s_.mid(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return n;
        }
        if (!IdentStart(c)) throw ParseError{};
        const qsizetype start = i_;
        while (i_ < s_.size() && (IdentChar(s_[i_]) || s_[i_] == u'.')) {
            if (s_[i_] == u'.' && i_ + 1 < s_.size() && s_[i_ + 1] == u'"') break;
            ++i_;
        }
        QString word = s_.mid(start, i_ - start);
        if (i_ < s_.size() && s_[i_] == u'.' && i_ + 1 < s_.size() && s_[i_ + 1] == u'"') { // Dados."NOME"
            const qsizetype end = s_.indexOf(u'"', i_ + 2);
            if (end < 0) throw ParseError{};
            Node n = Make(Op::Field);
            n->dataSet = word;
            n->name = s_.mid(i_ + 2, end - i_ - 2);
            i_ = end + 1;
            return n;
        }
        if (Peek(u'(')) return Call(word);
        return Reference(word);
    }

    Node StringLiteral() {
        QString out;
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) throw ParseError{};
            if (s_[i_] == u'\'') {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
                    out += u'\'';
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            out += s_[i_++];
        }
        Node n = Make(Op::Constant);
        n->constant = ExprValue::Text(out);
        return n;
    }

    Node NumberLiteral() {
        const qsizetype start = i_;
        while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == u'.')) ++i_;
        if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == u'+' || s_[i_] == u'-')) ++i_;
            while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
        }
        bool ok = false;
        const double v = s_.mid(start, i_ - start).toDouble(&ok);
        if (!ok) throw ParseError{};
        Node n = Make(Op::Constant);
        n->constant = ExprValue::Number(v);
        return n;
    }

    // A name alone: a system value, or a name the report answers (a variable, a field).
    static Node Reference(const QString& inner) {
        if (const qsizetype q = inner.indexOf(QStringLiteral(".\"")); q > 0 && inner.endsWith(u'"')) {
            Node n = Make(Op::Field);
            n->dataSet = inner.left(q).trimmed();
            n->name = inner.mid(q + 2, inner.size() - q - 3);
            return n;
        }
        const QString upper = inner.toUpper();
        static const struct { const char* name; ReportSystemValue value; } kSystem[] = {
            {"PAGE#", ReportSystemValue::Page},   {"PAGE", ReportSystemValue::Page},
            {"TOTALPAGES#", ReportSystemValue::TotalPages}, {"TOTALPAGES", ReportSystemValue::TotalPages},
            {"LINE#", ReportSystemValue::Line},   {"LINE", ReportSystemValue::Line},
            {"DATE", ReportSystemValue::Date},    {"TIME", ReportSystemValue::Time},
        };
        for (const auto& s : kSystem) {
            if (upper == QLatin1String(s.name)) {
                Node n = Make(Op::System);
                n->system = s.value;
                return n;
            }
        }
        if (upper == u"TRUE" || upper == u"FALSE") {
            Node n = Make(Op::Constant);
            n->constant = ExprValue::Bool(upper == u"TRUE");
            return n;
        }
        Node n = Make(Op::Name);
        n->name = inner;
        return n;
    }

    Node Call(const QString& word) {
        Take(u'(');
        std::vector<Node> args;
        if (!Take(u')')) {
            for (;;) {
                args.push_back(Or());
                if (Take(u')')) break;
                if (!Take(u',')) throw ParseError{};
            }
        }
        const QString upper = word.toUpper();
        static const struct { const char* name; ReportAggregate kind; } kAggregates[] = {
            {"SUM", ReportAggregate::Sum}, {"COUNT", ReportAggregate::Count}, {"AVG", ReportAggregate::Avg},
            {"MIN", ReportAggregate::Min}, {"MAX", ReportAggregate::Max},
        };
        for (const auto& a : kAggregates) {
            if (upper != QLatin1String(a.name)) continue;
            Node n = Make(Op::Aggregate);
            n->aggregate = a.kind;
            // SUM(expr, Band, flags); COUNT(Band, flags): a bare name is the band.
            size_t first = 0;
            if (a.kind == ReportAggregate::Count && !args.empty() && args[0]->op == Op::Name) {
                n->bandName = args[0]->name;
                first = 1;
            } else if (args.size() >= 2 && args[1]->op == Op::Name) {
                n->bandName = args[1]->name;
            }
            if (first < args.size() && !(first == 1 && a.kind == ReportAggregate::Count)) n->args = {args[first]};
            if (a.kind != ReportAggregate::Count && n->args.empty()) throw ParseError{};
            return n;
        }
        Node n = Make(Op::Call);
        n->name = upper;
        n->args = std::move(args);
        return n;
    }

    const QString& s_;
    qsizetype i_ = 0;
    int depth_ = 0;
};

double ToNumberOf(const QString& text) {
    QString t = text.trimmed();
    if (t.contains(u',')) t = t.remove(u'.').replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

int Compare(const ExprValue& a, const ExprValue& b) {
    if ((a.IsNumeric() || a.IsNull()) && (b.IsNumeric() || b.IsNull()) && !(a.IsNull() && b.IsNull())) {
        const double x = a.ToNumber(), y = b.ToNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.ToText(), b.ToText());
}

ExprValue Arith(Op op, const ExprValue& a, const ExprValue& b) {
    if (op == Op::Add && (a.type == ExprValue::Type::Text || b.type == ExprValue::Type::Text))
        return ExprValue::Text(a.ToText() + b.ToText());
    const double x = a.ToNumber(), y = b.ToNumber();
    double r = 0;
    switch (op) {
    case Op::Add: r = x + y; break;
    case Op::Subtract: r = x - y; break;
    case Op::Multiply: r = x * y; break;
    case Op::Divide: r = y == 0 ? 0 : x / y; break; // no division fault in a printed report
    case Op::IntDivide: r = std::trunc(y) == 0 ? 0 : std::trunc(std::trunc(x) / std::trunc(y)); break;
    case Op::Modulo: r = std::trunc(y) == 0 ? 0 : std::fmod(std::trunc(x), std::trunc(y)); break;
    default: break;
    }
    // A date plus days stays a date.
    const bool dated = (a.type == ExprValue::Type::Date || a.type == ExprValue::Type::DateTime) &&
                       (op == Op::Add || op == Op::Subtract) && b.type == ExprValue::Type::Number;
    return dated ? ExprValue::When(a.type, r) : ExprValue::Number(r);
}

ExprValue CallFunction(const QString& name, const std::vector<ExprValue>& a) {
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : ExprValue(); };
    if (name == u"IIF") return arg(0).ToBool() ? arg(1) : arg(2);
    if (name == u"FORMATFLOAT") return ExprValue::Text(ReportFormatFloat(arg(0).ToText(), arg(1).ToNumber()));
    if (name == u"FORMATDATETIME") return ExprValue::Text(ReportFormatDateTime(arg(0).ToText(), arg(1).ToNumber()));
    if (name == u"FORMAT") return ExprValue::Text(ReportFormatPercent(arg(0).ToText(), arg(1).ToNumber()));
    if (name == u"UPPERCASE" || name == u"ANSIUPPERCASE") return ExprValue::Text(arg(0).ToText().toUpper());
    if (name == u"LOWERCASE" || name == u"ANSILOWERCASE") return ExprValue::Text(arg(0).ToText().toLower());
    if (name == u"TRIM") return ExprValue::Text(arg(0).ToText().trimmed());
    if (name == u"TRIMLEFT") {
        QString s = arg(0).ToText();
        qsizetype i = 0;
        while (i < s.size() && s[i].isSpace()) ++i;
        return ExprValue::Text(s.mid(i));
    }
    if (name == u"TRIMRIGHT") {
        QString s = arg(0).ToText();
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return ExprValue::Text(s);
    }
    if (name == u"COPY") { // 1-based, as the templates count
        const QString s = arg(0).ToText();
        const qint64 from = std::max<qint64>(1, std::llround(arg(1).ToNumber()));
        const qint64 count = a.size() > 2 ? std::max<qint64>(0, std::llround(arg(2).ToNumber())) : s.size();
        return ExprValue::Text(from > s.size() ? QString() : s.mid(from - 1, count));
    }
    if (name == u"LENGTH") return ExprValue::Number(static_cast<double>(arg(0).ToText().size()));
    if (name == u"POS") return ExprValue::Number(static_cast<double>(arg(1).ToText().indexOf(arg(0).ToText()) + 1));
    if (name == u"INTTOSTR" || name == u"FLOATTOSTR" || name == u"VARTOSTR" || name == u"DATETOSTR" ||
        name == u"TIMETOSTR" || name == u"DATETIMETOSTR") {
        ExprValue v = arg(0);
        if (name == u"DATETOSTR") v.type = ExprValue::Type::Date;
        if (name == u"TIMETOSTR") v.type = ExprValue::Type::Time;
        if (name == u"DATETIMETOSTR") v.type = ExprValue::Type::DateTime;
        if (name == u"INTTOSTR") v = ExprValue::Number(std::trunc(v.ToNumber()));
        return ExprValue::Text(v.ToText());
    }
    if (name == u"STRTOINT") return ExprValue::Number(std::trunc(ToNumberOf(arg(0).ToText())));
    if (name == u"STRTOFLOAT") return ExprValue::Number(ToNumberOf(arg(0).ToText()));
    if (name == u"ROUND") return ExprValue::Number(std::nearbyint(arg(0).ToNumber()));
    if (name == u"TRUNC" || name == u"INT") return ExprValue::Number(std::trunc(arg(0).ToNumber()));
    if (name == u"FRAC") return ExprValue::Number(arg(0).ToNumber() - std::trunc(arg(0).ToNumber()));
    if (name == u"ABS") return ExprValue::Number(std::fabs(arg(0).ToNumber()));
    if (name == u"NOW") return ExprValue::When(ExprValue::Type::DateTime, ReportDaysFrom(QDate::currentDate(), QTime::currentTime()));
    return ExprValue(); // a function we do not have: no value
}

} // namespace

QString ExprValue::ToText() const {
    switch (type) {
    case Type::Null: return QString();
    case Type::Text: return text;
    case Type::Number: return ReportNumberText(num);
    case Type::Bool: return num != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date: return ReportFormatDateTime(QStringLiteral("dd/mm/yyyy"), num);
    case Type::Time: return ReportFormatDateTime(QStringLiteral("hh:nn:ss"), num);
    case Type::DateTime: return ReportFormatDateTime(QStringLiteral("c"), num);
    }
    return QString();
}

double ExprValue::ToNumber() const {
    if (type == Type::Text) return ToNumberOf(text);
    return num;
}

bool ExprValue::ToBool() const {
    if (type == Type::Text) return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return num != 0;
}

std::shared_ptr<ReportExpression> ParseReportExpression(const QString& text) {
    try {
        return Parser(text).Parse();
    } catch (const ParseError&) {
        Node n = Make(Op::Invalid);
        n->constant = ExprValue::Text(QLatin1Char('[') + text + QLatin1Char(']'));
        return n;
    }
}

std::shared_ptr<ReportMemoText> ParseReportMemoText(const QString& text) {
    auto memo = std::make_shared<ReportMemoText>();
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        // Find the matching bracket, stepping over quoted text and nested brackets.
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == u'\'') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (j >= text.size()) { // no closing bracket: plain text
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) memo->parts.push_back({literal, nullptr});
        literal.clear();
        auto expr = ParseReportExpression(text.mid(i + 1, j - i - 1));
        ForEachReportNode(expr, [&](const ReportExpression& n) {
            if (n.op == Op::System && n.system == ReportSystemValue::TotalPages) memo->usesTotalPages = true;
        });
        memo->parts.push_back({QString(), std::move(expr)});
        i = j;
    }
    if (!literal.isEmpty()) memo->parts.push_back({literal, nullptr});
    return memo;
}

ExprValue EvaluateReportExpression(const ReportExpression& e, ReportEvalContext& cx) {
    auto arg = [&](size_t i) { return EvaluateReportExpression(*e.args[i], cx); };
    switch (e.op) {
    case Op::Constant:
    case Op::Invalid: return e.constant;
    case Op::Field: return cx.Field(e);
    case Op::Name: return cx.Name(e.name);
    case Op::System: return cx.System(e.system);
    case Op::Aggregate: return cx.Aggregate(e);
    case Op::Call: {
        std::vector<ExprValue> values;
        values.reserve(e.args.size());
        for (size_t i = 0; i < e.args.size(); ++i) values.push_back(arg(i));
        return CallFunction(e.name, values);
    }
    case Op::Negate: {
        const ExprValue v = arg(0);
        return ExprValue::Number(-v.ToNumber());
    }
    case Op::Not: return ExprValue::Bool(!arg(0).ToBool());
    case Op::And: return ExprValue::Bool(arg(0).ToBool() && arg(1).ToBool());
    case Op::Or: return ExprValue::Bool(arg(0).ToBool() || arg(1).ToBool());
    case Op::Equal: return ExprValue::Bool(Compare(arg(0), arg(1)) == 0);
    case Op::NotEqual: return ExprValue::Bool(Compare(arg(0), arg(1)) != 0);
    case Op::Less: return ExprValue::Bool(Compare(arg(0), arg(1)) < 0);
    case Op::Greater: return ExprValue::Bool(Compare(arg(0), arg(1)) > 0);
    case Op::LessEqual: return ExprValue::Bool(Compare(arg(0), arg(1)) <= 0);
    case Op::GreaterEqual: return ExprValue::Bool(Compare(arg(0), arg(1)) >= 0);
    default: return Arith(e.op, arg(0), arg(1));
    }
}

} // namespace vaz
