// The exports: the character grid (text and dot-matrix), RTF paragraphs and the XLSX sheet.
#include "report/ReportExport.h"

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <xlsxwriter.h>

#include "base/Cp1252.h"
#include "base/LateLibrary.h"
#include "report/ReportRenderer.h"

namespace vaz {

namespace {

bool HasText(const PreparedItem& item) {
    return ShowsText(item);
}

// Where a text item's lines stand: cross-tab numbers to the right, other cells to the left.
Qt::Alignment AlignOf(const PreparedItem& item) {
    if (item.cell != PreparedCell::None) return item.number ? Qt::AlignRight : Qt::AlignLeft;
    return item.object->align;
}

// The text items of a page in reading order, with the band line each belongs to: items whose
// tops are (nearly) equal share a line.
struct TextLine {
    double top = 0;
    std::vector<const PreparedItem*> items; // left to right
};

std::vector<TextLine> TextLines(const PreparedPage& page) {
    std::vector<const PreparedItem*> items;
    for (const PreparedItem& item : page.items)
        if (HasText(item)) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const PreparedItem* a, const PreparedItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    std::vector<TextLine> lines;
    for (const PreparedItem* item : items) {
        if (lines.empty() || std::abs(item->rect.top() - lines.back().top) > 0.5) lines.push_back({item->rect.top(), {}});
        lines.back().items.push_back(item);
    }
    return lines;
}

// A memo's text cut into the lines it shows in `width` characters.
QStringList WrappedLines(const QString& text, int width, bool wrap) {
    QStringList out;
    const QStringList paragraphs = QString(text).remove(u'\r').split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (!wrap || paragraph.size() <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            if (line.isEmpty()) line = word;
            else if (line.size() + 1 + word.size() <= width) line += u' ' + word;
            else {
                out << line;
                line = word;
            }
            while (line.size() > width) { // a word longer than the memo: cut it
                out << line.left(width);
                line = line.mid(width);
            }
        }
        out << line;
    }
    return out;
}

// One page on the character grid.
struct CharGrid {
    std::vector<QString> rows;
    std::vector<std::vector<bool>> bold;
    int columns = 0;

    void Put(int row, int column, const QString& text, bool isBold) {
        if (row < 0) return;
        column = std::max(0, column);
        if (row >= static_cast<int>(rows.size())) {
            rows.resize(static_cast<size_t>(row) + 1);
            bold.resize(static_cast<size_t>(row) + 1);
        }
        QString& line = rows[static_cast<size_t>(row)];
        std::vector<bool>& b = bold[static_cast<size_t>(row)];
        const int end = column + static_cast<int>(text.size());
        if (line.size() < end) line.append(QString(end - line.size(), u' '));
        if (static_cast<int>(b.size()) < end) b.resize(static_cast<size_t>(end), false);
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u' ') continue; // what lies under a blank stays
            line[column + i] = text[i];
            b[static_cast<size_t>(column + i)] = isBold;
        }
    }
    // The rows without their trailing blanks, and without blank rows at the foot.
    int UsedRows() const {
        int n = static_cast<int>(rows.size());
        while (n > 0 && rows[static_cast<size_t>(n) - 1].trimmed().isEmpty()) --n;
        return n;
    }
};

CharGrid GridOf(const PreparedPage& page) {
    CharGrid grid;
    grid.columns = static_cast<int>(std::ceil(page.widthMm * kReportUnitsPerMm / kTextCellWidth - 1e-6));
    int lastRow = -1;
    for (const TextLine& line : TextLines(page)) {
        // Each band line gets a row of its own, even where lines stand closer than a text line.
        const int row = std::max(static_cast<int>(std::lround(line.top / kTextCellHeight)), lastRow + 1);
        lastRow = row;
        for (const PreparedItem* item : line.items) {
            const ReportObject& o = *item->object;
            const int c0 = static_cast<int>(std::lround((item->rect.left() + o.gapX) / kTextCellWidth));
            const int c1 = static_cast<int>(std::lround((item->rect.right() - o.gapX) / kTextCellWidth));
            const int width = std::max(1, c1 - c0);
            const QStringList lines = WrappedLines(item->text, width, o.wordWrap);
            const bool isBold = o.font.bold() || item->cell == PreparedCell::Header || item->cell == PreparedCell::Total;
            for (int i = 0; i < lines.size(); ++i) {
                const Qt::Alignment align = AlignOf(*item);
                const QString text = o.justify || (align & Qt::AlignLeft) ? lines[i] : lines[i].trimmed();
                const int len = static_cast<int>(text.size());
                int column = c0;
                if (align & Qt::AlignRight) column = c1 - len;
                else if (align & Qt::AlignHCenter) column = c0 + (width - len) / 2;
                grid.Put(row + i, column, text, isBold);
            }
        }
    }
    return grid;
}

QString RightTrimmed(const QString& s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && s[n - 1].isSpace()) --n;
    return s.left(n);
}

// RTF text: the escapes of its syntax, characters of code page 1252 as \'hh (the document's
// code page) and any other as \uN.
QByteArray RtfText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u >= 0x80) {
            const std::string cp = Utf8ToCp1252(QString(c).toStdString());
            if (cp.size() == 1 && cp[0] != '?')
                out += "\\'" + QByteArray::number(static_cast<unsigned char>(cp[0]), 16).rightJustified(2, '0');
            else
                out += "\\u" + QByteArray::number(static_cast<short>(u)) + '?';
        }
    }
    return out;
}

double PointSize(const QFont& f) {
    if (f.pixelSize() > 0) return f.pixelSize() * 72.0 / 96.0;
    return f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
}

int Twips(double units) { return static_cast<int>(std::lround(units * 15.0)); } // 1/96 inch = 15 twips

// The template's number formats in the spreadsheet's own syntax.
QString SheetNumberFormat(const ReportObject& o) {
    if (o.displayKind != ReportDisplayKind::Numeric || o.displayFormat.isEmpty()) return {};
    const QString& f = o.displayFormat;
    static const QRegularExpression percent(QStringLiteral("%[-0-9]*\\.?([0-9]*)([dfnmeg])"));
    const QRegularExpressionMatch m = percent.match(f);
    if (m.hasMatch()) {
        const int decimals = m.captured(1).isEmpty() ? (m.captured(2) == u"d" ? 0 : 2) : m.captured(1).toInt();
        const bool grouped = m.captured(2) == u"n" || m.captured(2) == u"m";
        QString out = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
        if (decimals > 0) out += u'.' + QString(std::min(decimals, 15), u'0');
        return out;
    }
    if (f.contains(u'0') || f.contains(u'#')) return f;
    return {};
}

} // namespace

QString ReportAsText(const PreparedReport& report) {
    QString out;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        if (p > 0) out += u'\f';
        const CharGrid grid = GridOf(report.pages[p]);
        const int rows = grid.UsedRows();
        for (int r = 0; r < rows; ++r) out += RightTrimmed(grid.rows[static_cast<size_t>(r)]) + u'\n';
    }
    return out;
}

QByteArray ReportAsDotMatrix(const PreparedReport& report) {
    constexpr char ESC = 0x1B;
    std::vector<CharGrid> grids;
    int columns = 0, rows = 0;
    for (const PreparedPage& page : report.pages) {
        grids.push_back(GridOf(page));
        for (const QString& line : grids.back().rows) columns = std::max(columns, static_cast<int>(RightTrimmed(line).size()));
        // Whole lines of the paper: the printer's form length.
        rows = std::max(rows, static_cast<int>(std::floor(page.heightMm * kReportUnitsPerMm / kTextCellHeight + 1e-6)));
    }
    QByteArray out;
    out += ESC;
    out += '@'; // reset
    if (rows > 0) {
        out += ESC;
        out += 'C';
        out += static_cast<char>(std::clamp(rows, 1, 127)); // page length in lines
    }
    const bool condensed = columns > 80; // wider than the carriage at 10 characters to the inch
    if (condensed) out += '\x0F';
    for (const CharGrid& grid : grids) {
        const int used = grid.UsedRows();
        for (int r = 0; r < used; ++r) {
            const QString line = RightTrimmed(grid.rows[static_cast<size_t>(r)]);
            const std::vector<bool>& bold = grid.bold[static_cast<size_t>(r)];
            bool on = false;
            for (int c = 0; c < line.size(); ++c) {
                const bool want = line[c] != u' ' && c < static_cast<int>(bold.size()) && bold[static_cast<size_t>(c)];
                if (want != on && (line[c] != u' ' || on)) {
                    out += ESC;
                    out += want ? 'E' : 'F';
                    on = want;
                }
                out += QByteArray::fromStdString(Utf8ToCp1252(QString(line[c]).toStdString()));
            }
            if (on) {
                out += ESC;
                out += 'F';
            }
            out += "\r\n";
        }
        out += '\f';
    }
    if (condensed) out += '\x12';
    return out;
}

QByteArray ReportAsRtf(const PreparedReport& report, const QString& title) {
    // The font table: every family the pages use.
    QStringList families;
    for (const PreparedPage& page : report.pages)
        for (const PreparedItem& item : page.items)
            if (HasText(item) && !families.contains(item.object->font.family())) families << item.object->font.family();
    if (families.isEmpty()) families << QStringLiteral("Arial");

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < families.size(); ++i) {
        const QString& f = families[i];
        const char* kind = f.contains(QStringLiteral("Courier")) || f.contains(QStringLiteral("Mono")) ? "\\fmodern"
                           : f.contains(QStringLiteral("Times")) || f.contains(QStringLiteral("Serif")) ? "\\froman"
                                                                                                         : "\\fswiss";
        out += "{\\f" + QByteArray::number(i) + kind + ' ' + RtfText(f) + ";}";
    }
    out += "}\n{\\info{\\title " + RtfText(title) + "}}\n";
    if (!report.pages.empty()) {
        const PreparedPage& first = report.pages.front();
        out += "\\paperw" + QByteArray::number(Twips(first.widthMm * kReportUnitsPerMm)) + "\\paperh" +
               QByteArray::number(Twips(first.heightMm * kReportUnitsPerMm));
        if (first.widthMm > first.heightMm) out += "\\landscape";
        out += "\\margl0\\margr0\\margt0\\margb0\n";
    }
    for (size_t p = 0; p < report.pages.size(); ++p) {
        double below = 0; // the foot of the last paragraph on this page
        for (const TextLine& line : TextLines(report.pages[p])) {
            double lineHeight = 0;
            std::vector<std::pair<int, QByteArray>> stops; // position, stop kind
            QByteArray body;
            for (const PreparedItem* item : line.items) {
                const ReportObject& o = *item->object;
                const QFontMetricsF fm(o.font);
                lineHeight = std::max(lineHeight, fm.height());
                QByteArray kind = "\\tx";
                int at = Twips(item->rect.left() + o.gapX);
                if (AlignOf(*item) & Qt::AlignRight) {
                    kind = "\\tqr\\tx";
                    at = Twips(item->rect.right() - o.gapX);
                } else if (AlignOf(*item) & Qt::AlignHCenter) {
                    kind = "\\tqc\\tx";
                    at = Twips(item->rect.center().x());
                }
                if (!stops.empty() && at <= stops.back().first) at = stops.back().first + 1;
                stops.emplace_back(at, kind);
                body += "\\tab{\\f" + QByteArray::number(std::max<qsizetype>(0, families.indexOf(o.font.family()))) +
                        "\\fs" + QByteArray::number(std::lround(PointSize(o.font) * 2));
                if (o.font.bold()) body += "\\b";
                if (o.font.italic()) body += "\\i";
                if (o.font.underline()) body += "\\ul";
                body += ' ' + RtfText(item->text.trimmed()) + '}';
            }
            out += "\\pard\\plain";
            const double before = std::max(0.0, line.top - below);
            out += "\\sb" + QByteArray::number(Twips(before));
            out += "\\sl-" + QByteArray::number(Twips(lineHeight));
            for (const auto& [at, kind] : stops) out += kind + QByteArray::number(at);
            out += body + "\\par\n";
            below = line.top + lineHeight * std::max<qsizetype>(1, line.items.front()->text.count(u'\n') + 1);
        }
        if (p + 1 < report.pages.size()) out += "\\page\n";
    }
    out += "}\n";
    return out;
}

namespace {
// libxlsxwriter is opened for the first spreadsheet written (see base/LateLibrary.h).
#define VAZ_XLSX_FUNCTIONS(F)                                                                          \
    F(workbook_new) F(workbook_add_worksheet) F(workbook_add_format) F(format_set_bold)               \
    F(format_set_num_format) F(worksheet_write_number) F(worksheet_write_string) F(worksheet_set_column) \
    F(workbook_close)
VAZ_LATE_TABLE(XlsxFunctions, Xlsx, VAZ_XLSX_FUNCTIONS, VAZ_XLSX_SONAME)
} // namespace

bool ExportReportXlsx(const PreparedReport& report, const QString& path, const QString& title) {
    // Columns: every place where a memo starts, left to right, over the whole report.
    std::set<long> lefts;
    for (const PreparedPage& page : report.pages)
        for (const PreparedItem& item : page.items)
            if (HasText(item)) lefts.insert(std::lround(item.rect.left()));
    const std::vector<long> columns(lefts.begin(), lefts.end());

    const XlsxFunctions* xlsx = Xlsx();
    if (xlsx == nullptr) return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = xlsx->workbook_new(file.constData());
    if (!book) return false;
    QString sheetName = title;
    sheetName.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\']")));
    sheetName = sheetName.trimmed().left(31);
    if (sheetName.isEmpty()) sheetName = QStringLiteral("Relatório");
    const QByteArray sheetUtf8 = sheetName.toUtf8();
    lxw_worksheet* sheet = xlsx->workbook_add_worksheet(book, sheetUtf8.constData());
    if (!sheet) sheet = xlsx->workbook_add_worksheet(book, nullptr);

    std::map<std::pair<QString, bool>, lxw_format*> formats; // number format, bold
    auto formatOf = [&](const QString& numberFormat, bool bold) -> lxw_format* {
        if (numberFormat.isEmpty() && !bold) return nullptr;
        auto& f = formats[{numberFormat, bold}];
        if (!f) {
            f = xlsx->workbook_add_format(book);
            if (bold) xlsx->format_set_bold(f);
            if (!numberFormat.isEmpty()) xlsx->format_set_num_format(f, numberFormat.toUtf8().constData());
        }
        return f;
    };

    lxw_row_t row = 0;
    for (const PreparedPage& page : report.pages) {
        for (const TextLine& line : TextLines(page)) {
            for (const PreparedItem* item : line.items) {
                const auto col = static_cast<lxw_col_t>(
                    std::lower_bound(columns.begin(), columns.end(), std::lround(item->rect.left())) - columns.begin());
                const ReportObject& o = *item->object;
                if (item->number) {
                    xlsx->worksheet_write_number(sheet, row, col, *item->number,
                                                 formatOf(SheetNumberFormat(o), o.font.bold()));
                } else {
                    const QByteArray text = item->text.trimmed().toUtf8();
                    xlsx->worksheet_write_string(sheet, row, col, text.constData(), formatOf({}, o.font.bold()));
                }
            }
            if (row == LXW_ROW_MAX - 1) break;
            ++row;
        }
    }
    // Column widths from the distance to the next column (a character is about 7 pixels).
    for (size_t c = 0; c < columns.size(); ++c) {
        const double span = c + 1 < columns.size() ? columns[c + 1] - columns[c] : 100.0;
        xlsx->worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   std::clamp(span / 7.0, 2.0, 80.0), nullptr);
    }
    return xlsx->workbook_close(book) == LXW_NO_ERROR;
}

bool ExportReport(const PreparedReport& report, ReportExportFormat format, const QString& path, const QString& title) {
    auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
    };
    switch (format) {
    case ReportExportFormat::Pdf: return ExportReportPdf(report, path, title);
    case ReportExportFormat::Text: return write(ReportAsText(report).toUtf8());
    case ReportExportFormat::Rtf: return write(ReportAsRtf(report, title));
    case ReportExportFormat::Xlsx: return ExportReportXlsx(report, path, title);
    case ReportExportFormat::DotMatrix: return write(ReportAsDotMatrix(report));
    }
    return false;
}

QString ReportExportSuffix(ReportExportFormat format) {
    switch (format) {
    case ReportExportFormat::Pdf: return QStringLiteral("pdf");
    case ReportExportFormat::Text: return QStringLiteral("txt");
    case ReportExportFormat::Rtf: return QStringLiteral("rtf");
    case ReportExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ReportExportFormat::DotMatrix: return QStringLiteral("prn");
    }
    return {};
}

} // namespace vaz
