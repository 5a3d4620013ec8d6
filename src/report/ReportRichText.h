// Rich text objects: the RTF a template carries, read into styled runs, and shown as HTML.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vaz {

struct ReportMemoText;

// A piece of text with one style. Its text may hold [expressions], filled in when the report
// is prepared.
struct ReportRichRun {
    QString text;
    bool bold = false, italic = false, underline = false;
    double pointSize = 0; // 0: the object's font
    QColor color;         // invalid: the object's font colour
    std::shared_ptr<ReportMemoText> compiled;
};

struct ReportRichParagraph {
    Qt::Alignment align = Qt::AlignLeft;
    std::vector<ReportRichRun> runs;
};

struct ReportRichText {
    std::vector<ReportRichParagraph> paragraphs;
};

// Reads RTF: text (code page 1252 escapes and \u characters), bold, italics, underline, font
// size, the colour table's colours, paragraph alignment, paragraph and line breaks and tabs.
// Font tables, style sheets, pictures and other destinations are skipped; any bytes are safe.
ReportRichText ParseRtf(const QByteArray& rtf);

// Finds the RTF in what a template stores for a rich text object: the text itself, or a hex
// dump of the object's properties that holds it. Empty when there is none.
QByteArray FindRtf(const QString& stored);

// The paragraphs as HTML for QTextDocument, each run's text given by `text` (its expressions
// evaluated). Sizes are in pixels of 1/96 inch.
QString ReportRichHtml(const ReportRichText& rich, const std::function<QString(const ReportRichRun&)>& text);

} // namespace vaz
