// A report template as read from a FastReport-style .fr3 file: pages, bands and drawing objects.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace vaz {

struct ReportExpression;
struct ReportRichText;
struct ReportMemoText;

// Lengths inside a page are in 1/96 inch ("pixels" of the template); paper and margins in mm.
inline constexpr double kReportUnitsPerMm = 96.0 / 25.4;

enum class ReportObjectKind { Memo, Line, Shape, Picture, Barcode, CheckBox, Gradient, Chart, CrossTab, RichText };
enum class ReportShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };
enum class ReportStretch { None, ActualHeight, MaxHeight };
enum class ReportDisplayKind { Text, Numeric, DateTime, Boolean };

// Frame sides, as the template numbers them.
enum ReportFrameSide { kFrameLeft = 1, kFrameRight = 2, kFrameTop = 4, kFrameBottom = 8 };

enum class ReportChartType { Bar, Line, Pie };

// One series of a chart: a point per data row, its label from `x` and its value from `y`.
struct ReportChartSeries {
    ReportChartType type = ReportChartType::Bar;
    QString title;
    std::shared_ptr<ReportExpression> x, y;
    QColor color;                              // invalid: the chart's palette
    int topN = 0;                              // more than 0: the largest n points, the rest as one
    QString topNCaption;
};

struct ReportObject {
    ReportObjectKind kind = ReportObjectKind::Memo;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;

    // Memo (and the text under a barcode)
    QString text;                              // with [expressions]
    std::shared_ptr<ReportMemoText> compiled;  // the text's expressions, parsed once
    QFont font;
    QColor fontColor = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool justify = false;
    int rotation = 0;                          // degrees counter-clockwise: 0, 90, 180 or 270
    ReportStretch stretch = ReportStretch::None;
    double gapX = 2, gapY = 1;
    bool hideZeros = false;
    ReportDisplayKind displayKind = ReportDisplayKind::Text;
    QString displayFormat;
    QString decimalSeparator = QStringLiteral(",");
    QString thousandSeparator = QStringLiteral(".");
    QString dataField;                         // a memo bound to one field of the data source

    // Frame and fill (every kind)
    int frameSides = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    Qt::PenStyle frameStyle = Qt::SolidLine;
    QColor fill;                               // invalid: none

    // Line
    bool diagonal = false;
    // Shape
    ReportShapeKind shape = ReportShapeKind::Rectangle;
    // Picture
    std::shared_ptr<QImage> picture;
    bool keepAspect = true;
    bool center = false;
    bool stretchPicture = true;
    // Barcode
    int symbology = 0;                         // libzint's number; 0 when the type is not supported
    QString barcodeText;                       // the Text attribute (an expression when Expression is empty)
    std::shared_ptr<ReportExpression> expression; // Expression attribute (barcode, check box)
    bool showText = true;
    // Check box
    bool checked = false;
    bool checkCross = true;                    // a cross; false: a check mark
    QColor checkColor = Qt::black;
    // Gradient
    QColor beginColor = Qt::white, endColor = Qt::black;
    bool gradientVertical = false;
    // Chart
    std::vector<ReportChartSeries> series;
    bool showLegend = true;
    // Cross-tab: rows x columns of one data set, the cells a summed measure
    QString crossDataSet;
    QString rowField, columnField, cellField;
    bool rowTotals = true, columnTotals = true; // a total column at the right, a total row at the foot
    double cellWidth = 80, cellHeight = 20;
    // Rich text: styled paragraphs whose runs may hold [expressions]
    std::shared_ptr<ReportRichText> rich;
};

enum class ReportBandKind {
    ReportTitle, PageHeader, ColumnHeader, Header, MasterData, GroupHeader, GroupFooter, Footer,
    ColumnFooter, ReportSummary, PageFooter,
};

struct ReportBand {
    ReportBandKind kind = ReportBandKind::MasterData;
    QString name;
    double top = 0, height = 0;
    bool stretched = false;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool visible = true;
    QString dataSet;                           // master data: the data source's name
    QString condition;                         // group header: an expression
    std::shared_ptr<ReportExpression> conditionExpr;
    std::vector<ReportObject> objects;
};

struct ReportPage {
    double paperWidth = 210, paperHeight = 297;  // mm
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    bool landscape = false;
    bool titleBeforeHeader = true;
    std::vector<ReportBand> bands;              // in the order of their Top
};

// Paper and margins chosen in the preview's page set-up, for every page of the template.
struct ReportPageSetup {
    double paperWidth = 210, paperHeight = 297; // mm, as the paper stands (landscape: wider than high)
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    bool Landscape() const { return paperWidth > paperHeight; }
};

struct ReportVariable {
    QString name;
    QString value; // an expression; empty: ask the host
};

struct ReportTemplate {
    QString reportName;                         // ReportOptions.Name
    std::vector<ReportPage> pages;
    std::vector<ReportVariable> variables;
    bool hasScript = false;                     // script text is kept out: it is never run
    QStringList skipped;                        // element names that were not understood
};

// Reads a template. Unknown elements and attributes are skipped; numbers may carry a decimal
// comma or point; colours are integers (BGR, as the template writes them) or names. A text that
// is not XML at all gives the elements read before the fault (an empty report at worst).
ReportTemplate ReadReportTemplate(const QByteArray& xml);

// The template's number syntax: "12.5", "12,5", "1,2E3"; 0 when there is none.
double ReportNumber(const QString& text);
// The template's colour syntax: a BGR integer or a cl... name; an invalid colour for clNone.
QColor ReportColor(const QString& text);

} // namespace vaz
