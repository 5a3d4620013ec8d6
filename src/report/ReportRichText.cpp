// A small RTF reader: groups, control words and text, enough for the styled text of a report.
#include "report/ReportRichText.h"

#include <algorithm>
#include <cctype>

#include "base/Cp1252.h"

namespace vaz {

namespace {

constexpr int kMaxDepth = 200; // deeper groups are read as if flat: no stack grows without end

struct CharStyle {
    bool bold = false, italic = false, underline = false;
    double pointSize = 0;
    int color = 0; // index into the colour table; 0 is the automatic colour
    bool skip = false; // inside a destination we do not show
};

class RtfReader {
public:
    explicit RtfReader(const QByteArray& rtf) : in_(rtf) {}

    ReportRichText Read() {
        out_.paragraphs.emplace_back();
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                if (stack_.size() < kMaxDepth) stack_.push_back(style_);
                groupStart_ = true;
                continue;
            }
            if (c == '}') {
                ++pos_;
                if (!stack_.empty()) {
                    const bool wasColours = inColours_ && !stack_.back().skip;
                    style_ = stack_.back();
                    stack_.pop_back();
                    if (wasColours) inColours_ = false;
                }
                groupStart_ = false;
                continue;
            }
            if (c == '\\') {
                ++pos_;
                Control();
                groupStart_ = false;
                continue;
            }
            groupStart_ = false;
            ++pos_;
            if (c == '\r' || c == '\n') continue;
            if (inColours_ && c == ';') {
                colours_.push_back(colourGiven_ ? QColor(red_, green_, blue_) : QColor()); // none given: automatic
                red_ = green_ = blue_ = 0;
                colourGiven_ = false;
                continue;
            }
            if (c != '\0') Text(Decode(c));
        }
        // No empty paragraph at the end.
        while (out_.paragraphs.size() > 1 && out_.paragraphs.back().runs.empty()) out_.paragraphs.pop_back();
        return std::move(out_);
    }

private:
    static QString Decode(char byte) {
        return QString::fromStdString(Cp1252ToUtf8(std::string_view(&byte, 1)));
    }

    void Control() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) { // a control symbol
            ++pos_;
            switch (c) {
            case '\\': case '{': case '}': Text(QString(QChar::fromLatin1(c))); break;
            case '~': Text(QString(QChar(0xA0))); break;
            case '\'': {
                const QByteArray hex = in_.mid(pos_, 2);
                pos_ += std::min<qsizetype>(2, in_.size() - pos_);
                bool ok = false;
                const int v = hex.toInt(&ok, 16);
                if (ok) Text(Decode(static_cast<char>(v)));
                break;
            }
            case '*': style_.skip = true; break; // an ignorable destination
            case '\r': case '\n': Paragraph(); break;
            default: break;
            }
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - start < 32) ++pos_;
        const QByteArray word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        long param = 0;
        const qsizetype numStart = pos_;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) && pos_ - numStart < 10) ++pos_;
            param = in_.mid(numStart, pos_ - numStart).toLong(&hasParam);
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_; // the delimiter belongs to the word
        Word(word, hasParam, param);
    }

    void Word(const QByteArray& w, bool hasParam, long param) {
        static const char* kDestinations[] = {"fonttbl", "stylesheet", "info", "pict", "header", "footer",
                                              "headerl", "headerr", "footerl", "footerr", "object", "fldinst",
                                              "listtable", "listoverridetable", "rsidtbl", "generator", "themedata"};
        for (const char* d : kDestinations)
            if (w == d) {
                style_.skip = true;
                return;
            }
        const bool on = !hasParam || param != 0;
        if (w == "colortbl") {
            inColours_ = true;
            style_.skip = true;
        } else if (w == "red") {
            red_ = std::clamp<int>(static_cast<int>(param), 0, 255);
            colourGiven_ = true;
        } else if (w == "green") {
            green_ = std::clamp<int>(static_cast<int>(param), 0, 255);
            colourGiven_ = true;
        } else if (w == "blue") {
            blue_ = std::clamp<int>(static_cast<int>(param), 0, 255);
            colourGiven_ = true;
        } else if (w == "b") {
            style_.bold = on;
        } else if (w == "i") {
            style_.italic = on;
        } else if (w == "ul") {
            style_.underline = on;
        } else if (w == "ulnone") {
            style_.underline = false;
        } else if (w == "fs") {
            style_.pointSize = hasParam ? std::clamp(param / 2.0, 1.0, 400.0) : 0;
        } else if (w == "cf") {
            style_.color = static_cast<int>(std::clamp<long>(param, 0, 10000));
        } else if (w == "plain") {
            const bool skip = style_.skip;
            style_ = CharStyle();
            style_.skip = skip;
        } else if (w == "pard") {
            align_ = Qt::AlignLeft;
            Current().align = align_;
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            align_ = w == "qc" ? Qt::AlignHCenter : w == "qr" ? Qt::AlignRight : w == "qj" ? Qt::AlignJustify : Qt::AlignLeft;
            Current().align = align_;
        } else if (w == "par") {
            Paragraph();
        } else if (w == "line") {
            Text(QStringLiteral("\n"));
        } else if (w == "tab") {
            Text(QStringLiteral("\t"));
        } else if (w == "u" && hasParam) {
            Text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            // The fallback character that follows (one, as \uc1 says by default).
            if (pos_ < in_.size() && in_[pos_] == '\\' && pos_ + 1 < in_.size() && in_[pos_ + 1] == '\'') pos_ += 4;
            else if (pos_ < in_.size() && in_[pos_] != '\\' && in_[pos_] != '{' && in_[pos_] != '}') ++pos_;
        }
    }

    ReportRichParagraph& Current() { return out_.paragraphs.back(); }

    void Paragraph() {
        if (style_.skip) return;
        out_.paragraphs.emplace_back();
        Current().align = align_;
    }

    void Text(const QString& text) {
        if (style_.skip || text.isEmpty()) return;
        std::vector<ReportRichRun>& runs = Current().runs;
        const QColor colour =
            style_.color < static_cast<int>(colours_.size()) ? colours_[static_cast<size_t>(style_.color)] : QColor();
        if (!runs.empty()) {
            ReportRichRun& last = runs.back();
            if (last.bold == style_.bold && last.italic == style_.italic && last.underline == style_.underline &&
                last.pointSize == style_.pointSize && last.color == colour) {
                last.text += text;
                return;
            }
        }
        ReportRichRun run;
        run.text = text;
        run.bold = style_.bold;
        run.italic = style_.italic;
        run.underline = style_.underline;
        run.pointSize = style_.pointSize;
        run.color = colour;
        runs.push_back(std::move(run));
    }

    const QByteArray& in_;
    qsizetype pos_ = 0;
    ReportRichText out_;
    CharStyle style_;
    std::vector<CharStyle> stack_;
    Qt::Alignment align_ = Qt::AlignLeft;
    bool groupStart_ = false;
    bool inColours_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourGiven_ = false;
    std::vector<QColor> colours_; // the colour table; an invalid entry is the automatic colour
};

} // namespace

ReportRichText ParseRtf(const QByteArray& rtf) {
    if (!rtf.contains("{\\rtf")) { // plain text: one paragraph a line
        ReportRichText plain;
        for (const QString& line : QString::fromUtf8(rtf).remove(u'\r').split(u'\n')) {
            ReportRichParagraph p;
            if (!line.isEmpty()) {
                ReportRichRun run;
                run.text = line;
                p.runs.push_back(std::move(run));
            }
            plain.paragraphs.push_back(std::move(p));
        }
        return plain;
    }
    return RtfReader(rtf).Read();
}

QByteArray FindRtf(const QString& stored) {
    const QByteArray latin = stored.toLatin1();
    qsizetype at = latin.indexOf("{\\rtf");
    if (at >= 0) return latin.mid(at);
    const QByteArray bytes = QByteArray::fromHex(latin);
    at = bytes.indexOf("{\\rtf");
    if (at < 0) return {};
    // The RTF ends where its outermost group closes.
    int depth = 0;
    for (qsizetype i = at; i < bytes.size(); ++i) {
        if (bytes[i] == '\\') {
            ++i;
            continue;
        }
        if (bytes[i] == '{') ++depth;
        else if (bytes[i] == '}' && --depth == 0) return bytes.mid(at, i - at + 1);
    }
    return bytes.mid(at);
}

QString ReportRichHtml(const ReportRichText& rich, const std::function<QString(const ReportRichRun&)>& text) {
    QString html;
    for (const ReportRichParagraph& p : rich.paragraphs) {
        const char* align = p.align & Qt::AlignHCenter ? "center" : p.align & Qt::AlignRight ? "right"
                            : p.align & Qt::AlignJustify ? "justify" : "left";
        html += QStringLiteral("<p style=\"margin:0\" align=\"%1\">").arg(QLatin1String(align));
        for (const ReportRichRun& run : p.runs) {
            QString style;
            if (run.bold) style += QStringLiteral("font-weight:bold;");
            if (run.italic) style += QStringLiteral("font-style:italic;");
            if (run.underline) style += QStringLiteral("text-decoration:underline;");
            if (run.pointSize > 0) style += QStringLiteral("font-size:%1px;").arg(std::lround(run.pointSize * 96.0 / 72.0));
            if (run.color.isValid()) style += QStringLiteral("color:%1;").arg(run.color.name());
            QString shown = text(run).toHtmlEscaped();
            shown.replace(u'\n', QStringLiteral("<br/>"));
            shown.replace(u'\t', QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
            html += style.isEmpty() ? shown : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, shown);
        }
        if (p.runs.empty()) html += QStringLiteral("&nbsp;");
        html += QStringLiteral("</p>");
    }
    return html;
}

} // namespace vaz
