// Formatting patterns for numbers and dates.
#include "report/ReportFormat.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vaz {

namespace {

const QDate kDayZero(1899, 12, 30);

const char* const kMonthShort[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
const char* const kMonthLong[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                  "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
const char* const kDayShort[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
const char* const kDayLong[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                "sexta-feira", "sábado", "domingo"};

QString Group(const QString& digits, QChar thousands) {
    if (thousands.isNull()) return digits;
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += thousands;
        out += digits[i];
    }
    return out;
}

// Fixed notation with `decimals` places; the integer part grouped when asked.
QString Fixed(double value, int decimals, QChar decimal, QChar thousands) {
    QString s = QString::number(std::fabs(value), 'f', decimals);
    QString intPart = s, frac;
    if (const qsizetype dot = s.indexOf(u'.'); dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    QString out = Group(intPart, thousands);
    if (!frac.isEmpty()) out += decimal + frac;
    const bool zero = QString(intPart + frac).count(u'0') == intPart.size() + frac.size();
    return (value < 0 && !zero ? QStringLiteral("-") : QString()) + out;
}

QString FloatSection(const QString& section, double value, QChar decimal, QChar thousands) {
    // Literals before the first placeholder and after the last; the placeholders in between.
    QString prefix, suffix, placeholders;
    bool seenPlaceholder = false;
    QString pendingLiteral;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = section.indexOf(c, i + 1);
            const QString lit = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            (seenPlaceholder ? pendingLiteral : prefix) += lit;
            i = end < 0 ? section.size() : end;
        } else if (c == u'0' || c == u'#' || c == u'.' || c == u',' ||
                   ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                    (section[i + 1] == u'+' || section[i + 1] == u'-'))) {
            pendingLiteral.clear();
            placeholders += c;
            if (c == u'E' || c == u'e') placeholders += section[++i];
            seenPlaceholder = true;
        } else {
            (seenPlaceholder ? pendingLiteral : prefix) += c;
        }
    }
    suffix = pendingLiteral;
    if (!seenPlaceholder) return prefix + suffix;

    QString mantissa = placeholders, exponent;
    static const QRegularExpression exponentMark(QStringLiteral("[Ee][+-]"));
    if (const qsizetype e = placeholders.indexOf(exponentMark); e >= 0) {
        mantissa = placeholders.left(e);
        exponent = placeholders.mid(e);
    }
    const qsizetype point = mantissa.indexOf(u'.');
    const QString intSpec = point < 0 ? mantissa : mantissa.left(point);
    const QString fracSpec = point < 0 ? QString() : mantissa.mid(point + 1);
    const int minInt = static_cast<int>(intSpec.count(u'0'));
    const int minDec = static_cast<int>(fracSpec.count(u'0'));
    const int maxDec = minDec + static_cast<int>(fracSpec.count(u'#'));
    const bool grouped = intSpec.contains(u',');

    double v = std::fabs(value);
    int exp = 0;
    if (!exponent.isEmpty() && v != 0) {
        exp = static_cast<int>(std::floor(std::log10(v))) - std::max(minInt, 1) + 1;
        v /= std::pow(10.0, exp);
    }
    QString s = QString::number(v, 'f', maxDec);
    QString intPart = s, frac;
    if (const qsizetype dot = s.indexOf(u'.'); dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    while (frac.size() > minDec && frac.endsWith(u'0')) frac.chop(1);
    if (intPart == u"0" && minInt == 0) intPart.clear();
    while (intPart.size() < minInt) intPart.prepend(u'0');
    QString out = grouped ? Group(intPart, thousands) : intPart;
    if (!frac.isEmpty()) out += decimal + frac;
    if (!exponent.isEmpty()) {
        const int digits = static_cast<int>(exponent.size()) - 2;
        QString e = QString::number(std::abs(exp)).rightJustified(std::max(digits, 1), u'0');
        out += exponent[0];
        if (exp < 0) out += u'-';
        else if (exponent[1] == u'+') out += u'+';
        out += e;
    }
    return prefix + out + suffix;
}

QStringList Sections(const QString& pattern) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

} // namespace

double ReportDaysFrom(const QDate& date, const QTime& time) {
    return static_cast<double>(kDayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

QDateTime ReportDateTimeOf(double days) {
    // Years 1 to 9999 only; anything else is a number that was never a date.
    if (!std::isfinite(days)) days = 0;
    days = std::clamp(days, -693593.0, 2958465.0);
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86400000.0);
    QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString ReportNumberText(double value, QChar decimal) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(value, 'f', 0);
    QString s = QString::number(value, 'g', 15);
    if (!s.contains(u'e')) {
        s = QString::number(value, 'f', 15 - std::max(0, static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1));
        while (s.contains(u'.') && s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s.replace(u'.', decimal);
}

QString ReportFormatFloat(const QString& pattern, double value, QChar decimal, QChar thousands) {
    if (pattern.isEmpty()) return ReportNumberText(value, decimal);
    const QStringList sections = Sections(pattern);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FloatSection(sections[2], 0, decimal, thousands);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FloatSection(sections[1], -value, decimal, thousands);
    QString out = FloatSection(sections[0], value, decimal, thousands);
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    if (value < 0 && out.contains(nonZeroDigit)) out.prepend(u'-');
    return out;
}

QString ReportFormatPercent(const QString& pattern, double value, QChar decimal, QChar thousands) {
    static const QRegularExpression spec(QStringLiteral("%(-?)(\\d*)(?:\\.(\\d+))?([dDfFnNmMeEgGsSuU])"));
    const QRegularExpressionMatch m = spec.match(pattern);
    if (!m.hasMatch()) return pattern;
    const bool hasPrec = m.capturedLength(3) > 0;
    const int prec = std::min(m.captured(3).toInt(), 30);
    QString body;
    switch (m.captured(4).at(0).toLower().unicode()) {
    case 'd':
    case 'u': body = QString::number(std::llround(value)); if (hasPrec) body = body.rightJustified(prec, u'0'); break;
    case 'f': body = Fixed(value, hasPrec ? prec : 2, decimal, QChar()); break;
    case 'n': body = Fixed(value, hasPrec ? prec : 2, decimal, thousands); break;
    case 'm': body = QStringLiteral("R$ ") + Fixed(value, hasPrec ? prec : 2, decimal, thousands); break;
    case 'e': body = QString::number(value, 'E', hasPrec ? prec : 15).replace(u'.', decimal); break;
    case 'g': body = ReportNumberText(value, decimal); break;
    default: body = ReportNumberText(value, decimal); break;
    }
    const int width = std::min(m.captured(2).toInt(), 1000);
    if (body.size() < width) body = m.capturedLength(1) ? body.leftJustified(width) : body.rightJustified(width);
    return pattern.left(m.capturedStart()) + body + pattern.mid(m.capturedEnd());
}

QString ReportFormatDateTime(const QString& pattern, double days) {
    const QDateTime dt = ReportDateTimeOf(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString p = pattern.isEmpty() ? QStringLiteral("c") : pattern;
    QString out;
    bool afterHour = false;
    auto run = [&](qsizetype i, QChar c) {
        qsizetype n = 0;
        while (i + n < p.size() && p[i + n].toLower() == c) ++n;
        return n;
    };
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        if (p[i] == u'\'' || p[i] == u'"') {
            const qsizetype end = p.indexOf(p[i], i + 1);
            out += p.mid(i + 1, (end < 0 ? p.size() : end) - i - 1);
            i = end < 0 ? p.size() : end + 1;
            continue;
        }
        if (p.mid(i, 5).toLower() == u"am/pm") {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const qsizetype n = run(i, c);
        switch (c.unicode()) {
        case 'c':
            out += d.toString(QStringLiteral("dd/MM/yyyy"));
            if (t.msecsSinceStartOfDay() != 0) out += u' ' + t.toString(QStringLiteral("HH:mm:ss"));
            i += 1;
            continue;
        case 'd':
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += QString::number(d.day()).rightJustified(2, u'0');
            else if (n == 3) out += QString::fromUtf8(kDayShort[d.dayOfWeek() - 1]);
            else if (n == 4) out += QString::fromUtf8(kDayLong[d.dayOfWeek() - 1]);
            else if (n == 5) out += d.toString(QStringLiteral("dd/MM/yyyy"));
            else out += d.toString(QStringLiteral("d 'de' MMMM 'de' yyyy"));
            break;
        case 'm':
            if (afterHour && n <= 2) out += QString::number(t.minute()).rightJustified(n, u'0');
            else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += QString::number(d.month()).rightJustified(2, u'0');
            else if (n == 3) out += QString::fromUtf8(kMonthShort[d.month() - 1]);
            else out += QString::fromUtf8(kMonthLong[d.month() - 1]);
            break;
        case 'y': out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0') : QString::number(d.year()); break;
        case 'h': out += QString::number(t.hour()).rightJustified(std::min<int>(n, 2), u'0'); break;
        case 'n': out += QString::number(t.minute()).rightJustified(std::min<int>(n, 2), u'0'); break;
        case 's': out += QString::number(t.second()).rightJustified(std::min<int>(n, 2), u'0'); break;
        case 'z': out += QString::number(t.msec()).rightJustified(n >= 3 ? 3 : 1, u'0'); break;
        case 't': out += n == 1 ? t.toString(QStringLiteral("HH:mm")) : t.toString(QStringLiteral("HH:mm:ss")); break;
        default: out += p.mid(i, n); break;
        }
        if (c == u'h') afterHour = true;
        else if (c != u':' && c != u' ' && c != u'm') afterHour = false;
        i += n;
    }
    return out;
}

} // namespace vaz
