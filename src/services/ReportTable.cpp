// The report table and the conversion of the host's text into typed values.
#include "services/ReportTable.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/Cp1252.h"

namespace vaz {

namespace {

constexpr int32_t kUnixEpochDay = 25569; // 01/01/1970 counted from 30/12/1899

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A run of 1 to maxDigits digits at the front of s, consumed.
bool TakeNumber(std::string_view& s, size_t maxDigits, int& out) {
    size_t n = 0;
    while (n < s.size() && n < maxDigits && s[n] >= '0' && s[n] <= '9') ++n;
    if (n == 0) return false;
    std::from_chars(s.data(), s.data() + n, out);
    s.remove_prefix(n);
    return true;
}

bool TakeChar(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

[[noreturn]] void Invalid(std::string_view text, const char* what) {
    throw EReportDataError("'" + Cp1252ToUtf8(text) + "' não é " + what + " válido");
}

int32_t IntegerFrom(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    else if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (!AllDigits(digits)) Invalid(s, "um número inteiro");
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || value > int64_t{std::numeric_limits<int32_t>::max()} + 1) Invalid(s, "um número inteiro");
    if (s.front() == '-') value = -value;
    if (value > std::numeric_limits<int32_t>::max()) Invalid(s, "um número inteiro");
    return static_cast<int32_t>(value);
}

double FloatFrom(std::string_view s) {
    // With a comma, the comma is the decimal separator and dots group the thousands before it;
    // without one, a dot is the decimal point.
    std::string plain;
    const size_t comma = s.find(',');
    if (comma != std::string_view::npos) {
        if (s.find(',', comma + 1) != std::string_view::npos || s.find('.', comma) != std::string_view::npos)
            Invalid(s, "um número");
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '.') continue;
            plain += i == comma ? '.' : s[i];
        }
    } else {
        plain = s;
    }
    std::string_view body = plain;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // from_chars would take "inf", "nan" and a second sign; only digits may start the number.
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) Invalid(s, "um número");
    double value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) Invalid(s, "um número");
    return negative ? -value : value;
}

// dd/mm/yyyy (or d/m/yy) or yyyy-mm-dd at the front of s, consumed.
bool TakeDate(std::string_view& s, ReportDate& out) {
    std::string_view p = s;
    int a = 0, b = 0, c = 0;
    if (p.size() >= 5 && p[4] == '-') { // ISO
        if (!TakeNumber(p, 4, a) || !TakeChar(p, '-') || !TakeNumber(p, 2, b) || !TakeChar(p, '-') ||
            !TakeNumber(p, 2, c))
            return false;
        if (!ReportDateFromYmd(a, b, c, out)) return false;
    } else {
        const size_t before = p.size();
        if (!TakeNumber(p, 2, a) || !TakeChar(p, '/') || !TakeNumber(p, 2, b) || !TakeChar(p, '/')) return false;
        const size_t yearStart = before - p.size();
        if (!TakeNumber(p, 4, c)) return false;
        const size_t yearDigits = before - p.size() - yearStart;
        if (yearDigits == 2) c += c < 50 ? 2000 : 1900; // two-digit years: 1950 to 2049
        else if (yearDigits != 4) return false;
        if (!ReportDateFromYmd(c, b, a, out)) return false;
    }
    s = p;
    return true;
}

// hh:mm[:ss[.zzz]] at the front of s, consumed.
bool TakeTime(std::string_view& s, ReportTime& out) {
    std::string_view p = s;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!TakeNumber(p, 2, h) || !TakeChar(p, ':') || !TakeNumber(p, 2, m)) return false;
    if (TakeChar(p, ':')) {
        if (!TakeNumber(p, 2, sec)) return false;
        if (TakeChar(p, '.') || TakeChar(p, ',')) {
            const size_t before = p.size();
            if (!TakeNumber(p, 3, ms)) return false;
            for (size_t d = before - p.size(); d < 3; ++d) ms *= 10;
        }
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    out.msecs = ((h * 60 + m) * 60 + sec) * 1000 + ms;
    s = p;
    return true;
}

ReportDate DateFrom(std::string_view s) {
    std::string_view p = s;
    ReportDate date;
    if (!TakeDate(p, date)) Invalid(s, "uma data");
    // A time after the date (a date-and-time text) is allowed and left out.
    ReportTime ignored;
    if (!p.empty() && (TakeChar(p, ' ') || TakeChar(p, 'T'))) {
        if (!TakeTime(p, ignored)) Invalid(s, "uma data");
    }
    if (!p.empty()) Invalid(s, "uma data");
    return date;
}

ReportTime TimeFrom(std::string_view s) {
    std::string_view p = s;
    ReportDate ignoredDate;
    // A date-and-time text gives its time.
    if (TakeDate(p, ignoredDate) && !(TakeChar(p, ' ') || TakeChar(p, 'T'))) Invalid(s, "uma hora");
    ReportTime time;
    if (!TakeTime(p, time) || !p.empty()) Invalid(s, "uma hora");
    return time;
}

} // namespace

bool ReportDateFromYmd(int year, int month, int day, ReportDate& out) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    // Days since 01/03/0000 in the proleptic Gregorian calendar, with March first so that the
    // leap day ends the year.
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t fromUnix = int64_t{era} * 146097 + doe - 719468;
    out.days = static_cast<int32_t>(fromUnix + kUnixEpochDay);
    return true;
}

void ReportDateToYmd(ReportDate date, int& year, int& month, int& day) {
    const int64_t z = int64_t{date.days} - kUnixEpochDay + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

ReportValue ReportValueFromText(ReportFieldType type, int size, std::string_view text) {
    if (type == ReportFieldType::String) {
        if (size > 0 && text.size() > static_cast<size_t>(size)) text = text.substr(0, static_cast<size_t>(size));
        return std::string(text);
    }
    const std::string_view s = Trim(text);
    if (s.empty()) return std::monostate{};
    switch (type) {
    case ReportFieldType::Integer: return IntegerFrom(s);
    case ReportFieldType::Float: return FloatFrom(s);
    case ReportFieldType::Date: return DateFrom(s);
    case ReportFieldType::Time: return TimeFrom(s);
    case ReportFieldType::String: break;
    }
    return std::monostate{};
}

std::string ReportUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void ReportTable::Clear() {
    fields_.clear();
    Empty();
}

void ReportTable::Empty() {
    cells_.clear();
    open_.clear();
    rowOpen_ = false;
}

void ReportTable::SetFieldText(size_t field, std::string_view text) {
    if (field < 1 || field > fields_.size())
        throw EReportDataError("Campo " + std::to_string(field) + " não existe: o relatório tem " +
                               std::to_string(fields_.size()) + " campos");
    const ReportFieldDef& def = fields_[field - 1];
    ReportValue value = ReportValueFromText(def.type, def.size, text);
    if (!rowOpen_) {
        open_.assign(fields_.size(), std::monostate{});
        rowOpen_ = true;
    }
    open_[field - 1] = std::move(value);
}

void ReportTable::Post() {
    if (!rowOpen_) return;
    for (ReportValue& v : open_) cells_.push_back(std::move(v));
    open_.clear();
    rowOpen_ = false;
}

int ReportTable::FieldIndex(std::string_view name) const {
    const std::string wanted = ReportUpper(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (ReportUpper(fields_[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

} // namespace vaz
