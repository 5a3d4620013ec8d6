// Number and date formatting as the templates write it: FormatFloat and FormatDateTime patterns,
// %-formats, with Brazilian separators unless told otherwise.
#pragma once

#include <QDateTime>
#include <QString>

namespace vaz {

// Day counts from 30/12/1899 (the fraction is the time of day) and Qt's dates.
double ReportDaysFrom(const QDate& date, const QTime& time = QTime(0, 0));
QDateTime ReportDateTimeOf(double days);

// FormatFloat patterns: '0' digit, '#' optional digit, '.' decimal point, ',' thousands,
// "E+00" exponent, quoted literals, up to three sections (positive;negative;zero).
QString ReportFormatFloat(const QString& pattern, double value, QChar decimal = u',', QChar thousands = u'.');
// FormatDateTime patterns: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm, c,
// '/' and ':' separators, quoted literals; names in Portuguese.
QString ReportFormatDateTime(const QString& pattern, double days);
// One %-format for a number: %d %f %n %m %e %g %s with optional width and precision.
QString ReportFormatPercent(const QString& pattern, double value, QChar decimal = u',', QChar thousands = u'.');
// A number as FloatToStr shows it: no decimals when whole, up to 15 significant digits.
QString ReportNumberText(double value, QChar decimal = u',');

} // namespace vaz
