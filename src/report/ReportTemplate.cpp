// The template reader: a tolerant pass over the .fr3 XML that keeps what the engine draws.
#include "report/ReportTemplate.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "report/ReportExpression.h"
#include "report/ReportRichText.h"

namespace vaz {

namespace {

struct NamedColor {
    const char* name;
    QRgb rgb;
};
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000}, {"clGreen", 0x008000},   {"clOlive", 0x808000},
    {"clNavy", 0x000080},   {"clPurple", 0x800080}, {"clTeal", 0x008080},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},    {"clLime", 0x00FF00},    {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},   {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}, {"clBtnFace", 0xF0F0F0}, {"clWindow", 0xFFFFFF},
    {"clWindowText", 0x000000},
};

struct BandName {
    const char* element;
    ReportBandKind kind;
};
constexpr BandName kBands[] = {
    {"TfrxReportTitle", ReportBandKind::ReportTitle},   {"TfrxPageHeader", ReportBandKind::PageHeader},
    {"TfrxColumnHeader", ReportBandKind::ColumnHeader}, {"TfrxHeader", ReportBandKind::Header},
    {"TfrxMasterData", ReportBandKind::MasterData},     {"TfrxGroupHeader", ReportBandKind::GroupHeader},
    {"TfrxGroupFooter", ReportBandKind::GroupFooter},   {"TfrxFooter", ReportBandKind::Footer},
    {"TfrxColumnFooter", ReportBandKind::ColumnFooter}, {"TfrxReportSummary", ReportBandKind::ReportSummary},
    {"TfrxPageFooter", ReportBandKind::PageFooter},
};

struct BarcodeName {
    const char* name;
    int symbology;
};
// The template's barcode types and libzint's numbers for them.
constexpr BarcodeName kBarcodes[] = {
    {"bcCode128", 20},      {"bcCode128A", 20},       {"bcCode128B", 60},  {"bcCode128C", 20},
    {"bcCode39", 8},        {"bcCode39Extended", 9},  {"bcCodeEAN13", 13}, {"bcCodeEAN8", 13},
    {"bcCode_2_5_interleaved", 3}, {"bcCode_2_5_industrial", 7}, {"bcCodeUPC_A", 34},
    {"bcCodeCodabar", 18},  {"bcCode93", 25},         {"bcCodeQR", 58},    {"bcCodeDataMatrix", 71},
    {"bcCodePDF417", 55},
};

class Attributes {
public:
    explicit Attributes(QXmlStreamAttributes a) : a_(std::move(a)) {}
    bool Has(const char* name) const { return a_.hasAttribute(QLatin1String(name)); }
    QString Text(const char* name, const QString& fallback = {}) const {
        return Has(name) ? a_.value(QLatin1String(name)).toString() : fallback;
    }
    double Number(const char* name, double fallback = 0) const {
        return Has(name) ? ReportNumber(Text(name)) : fallback;
    }
    bool Bool(const char* name, bool fallback) const {
        if (!Has(name)) return fallback;
        return Text(name).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    }
    QColor Color(const char* name, const QColor& fallback) const { return Has(name) ? ReportColor(Text(name)) : fallback; }

private:
    QXmlStreamAttributes a_;
};

// A whole number from the template, kept within int whatever the file says.
int IntOf(double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); }

void ReadFont(const Attributes& a, ReportObject& o) {
    QFont font(a.Text("Font.Name", QStringLiteral("Arial")));
    double px = 13;
    if (a.Has("Font.Height")) px = std::fabs(a.Number("Font.Height"));
    else if (a.Has("Font.Size")) px = a.Number("Font.Size") * 96.0 / 72.0;
    font.setPixelSize(static_cast<int>(std::lround(std::clamp(px, 1.0, 2000.0)))); // a fuzzed size stays drawable
    const int style = IntOf(a.Number("Font.Style"));
    const QString styleText = a.Text("Font.Style");
    font.setBold(style & 1 || styleText.contains(QStringLiteral("fsBold")));
    font.setItalic(style & 2 || styleText.contains(QStringLiteral("fsItalic")));
    font.setUnderline(style & 4 || styleText.contains(QStringLiteral("fsUnderline")));
    font.setStrikeOut(style & 8 || styleText.contains(QStringLiteral("fsStrikeOut")));
    o.font = font;
    o.fontColor = a.Color("Font.Color", Qt::black);
    if (!o.fontColor.isValid()) o.fontColor = Qt::black;
}

int FrameSides(const QString& text) {
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber) return n & 15;
    int sides = 0;
    if (text.contains(QStringLiteral("ftLeft"))) sides |= kFrameLeft;
    if (text.contains(QStringLiteral("ftRight"))) sides |= kFrameRight;
    if (text.contains(QStringLiteral("ftTop"))) sides |= kFrameTop;
    if (text.contains(QStringLiteral("ftBottom"))) sides |= kFrameBottom;
    return sides;
}

Qt::PenStyle FrameStyle(const QString& s) {
    if (s == u"fsDash") return Qt::DashLine;
    if (s == u"fsDot") return Qt::DotLine;
    if (s == u"fsDashDot") return Qt::DashDotLine;
    if (s == u"fsDashDotDot") return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

// Picture data as the template stores it: hex of the graphic's class name (a length byte and
// the name) and the graphic's own file, sometimes after a 4-byte length.
std::shared_ptr<QImage> PictureOf(const QString& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.isEmpty()) return nullptr;
    QByteArray data = bytes;
    const int nameLength = static_cast<uint8_t>(bytes[0]);
    if (nameLength > 0 && nameLength < 64 && bytes.size() > nameLength + 1 && bytes[1] == 'T') data = bytes.mid(nameLength + 1);
    QImage image;
    if (!image.loadFromData(data) && !(data.size() > 4 && image.loadFromData(data.mid(4)))) {
        for (const char* magic : {"\x89PNG", "\xFF\xD8\xFF", "BM", "GIF8"}) {
            const qsizetype at = data.indexOf(magic);
            if (at >= 0 && image.loadFromData(data.mid(at))) break;
        }
    }
    if (image.isNull()) return nullptr;
    return std::make_shared<QImage>(std::move(image));
}

QString MemoText(const Attributes& a) {
    for (const char* name : {"Text", "Memo.Text", "Memo.UTF8W", "Memo.UTF8", "Memo"})
        if (a.Has(name)) return a.Text(name);
    return QString();
}

bool ReadObject(const QString& element, const Attributes& a, ReportObject& o) {
    if (element == u"TfrxMemoView" || element == u"TfrxSysMemoView" || element == u"TfrxDMPMemoView") o.kind = ReportObjectKind::Memo;
    else if (element == u"TfrxLineView") o.kind = ReportObjectKind::Line;
    else if (element == u"TfrxShapeView") o.kind = ReportObjectKind::Shape;
    else if (element == u"TfrxPictureView") o.kind = ReportObjectKind::Picture;
    else if (element == u"TfrxBarCodeView" || element == u"TfrxBarcode2DView" || element == u"TfrxBarCode2DView") o.kind = ReportObjectKind::Barcode;
    else if (element == u"TfrxCheckBoxView") o.kind = ReportObjectKind::CheckBox;
    else if (element == u"TfrxGradientView") o.kind = ReportObjectKind::Gradient;
    else if (element == u"TfrxChartView") o.kind = ReportObjectKind::Chart;
    else if (element == u"TfrxDBCrossView" || element == u"TfrxCrossView") o.kind = ReportObjectKind::CrossTab;
    else if (element == u"TfrxRichView") o.kind = ReportObjectKind::RichText;
    else return false;

    o.name = a.Text("Name");
    o.left = a.Number("Left");
    o.top = a.Number("Top");
    o.width = a.Number("Width");
    o.height = a.Number("Height");
    o.visible = a.Bool("Visible", true);
    ReadFont(a, o);
    o.frameSides = FrameSides(a.Text("Frame.Typ", QStringLiteral("0")));
    o.frameWidth = a.Number("Frame.Width", 1);
    o.frameColor = a.Color("Frame.Color", Qt::black);
    o.frameStyle = FrameStyle(a.Text("Frame.Style"));
    o.fill = a.Color("Fill.BackColor", a.Color("Color", QColor()));
    o.rotation = ((IntOf(a.Number("Rotation")) % 360) + 360) % 360;

    switch (o.kind) {
    case ReportObjectKind::Memo: {
        o.text = MemoText(a);
        const QString field = a.Text("DataField");
        if (!field.isEmpty())
            o.text = QStringLiteral("[<%1.\"%2\">]").arg(a.Text("DataSetName", QStringLiteral("Dados")), field);
        const QString h = a.Text("HAlign"), v = a.Text("VAlign");
        Qt::Alignment align = h == u"haRight" ? Qt::AlignRight : h == u"haCenter" ? Qt::AlignHCenter : Qt::AlignLeft;
        align |= v == u"vaBottom" ? Qt::AlignBottom : v == u"vaCenter" ? Qt::AlignVCenter : Qt::AlignTop;
        o.align = align;
        o.justify = h == u"haBlock";
        o.wordWrap = a.Bool("WordWrap", true);
        const QString stretch = a.Text("StretchMode");
        o.stretch = stretch == u"smMaxHeight" ? ReportStretch::MaxHeight
                    : stretch == u"smActualHeight" ? ReportStretch::ActualHeight : ReportStretch::None;
        o.gapX = a.Number("GapX", 2);
        o.gapY = a.Number("GapY", 1);
        o.hideZeros = a.Bool("HideZeros", false);
        const QString kind = a.Text("DisplayFormat.Kind");
        o.displayKind = kind == u"fkNumeric" ? ReportDisplayKind::Numeric
                        : kind == u"fkDateTime" ? ReportDisplayKind::DateTime
                        : kind == u"fkBoolean" ? ReportDisplayKind::Boolean : ReportDisplayKind::Text;
        o.displayFormat = a.Text("DisplayFormat.FormatStr");
        o.decimalSeparator = a.Text("DisplayFormat.DecimalSeparator", o.decimalSeparator);
        o.thousandSeparator = a.Text("DisplayFormat.ThousandSeparator", o.thousandSeparator);
        o.compiled = ParseReportMemoText(o.text);
        break;
    }
    case ReportObjectKind::Line:
        o.diagonal = a.Bool("Diagonal", false);
        o.frameColor = a.Color("Frame.Color", a.Color("Color", Qt::black));
        break;
    case ReportObjectKind::Shape: {
        const QString s = a.Text("Shape");
        o.shape = s == u"skRoundRectangle" ? ReportShapeKind::RoundRectangle
                  : s == u"skEllipse" ? ReportShapeKind::Ellipse
                  : s == u"skTriangle" ? ReportShapeKind::Triangle
                  : s == u"skDiamond" ? ReportShapeKind::Diamond
                  : s == u"skDiagonal1" ? ReportShapeKind::Diagonal1
                  : s == u"skDiagonal2" ? ReportShapeKind::Diagonal2 : ReportShapeKind::Rectangle;
        break;
    }
    case ReportObjectKind::Picture:
        o.picture = PictureOf(a.Text("Picture.PropData"));
        o.keepAspect = a.Bool("KeepAspectRatio", true);
        o.center = a.Bool("Center", false);
        o.stretchPicture = a.Bool("Stretched", true);
        break;
    case ReportObjectKind::Barcode: {
        const QString type = a.Text("BarType", element.contains(QStringLiteral("2D")) ? QStringLiteral("bcCodeQR")
                                                                                   : QStringLiteral("bcCode39"));
        for (const BarcodeName& b : kBarcodes)
            if (type == QLatin1String(b.name)) o.symbology = b.symbology;
        o.barcodeText = a.Text("Text");
        const QString expr = a.Text("Expression");
        if (!expr.isEmpty()) o.expression = ParseReportExpression(expr);
        const QString field = a.Text("DataField");
        if (!field.isEmpty())
            o.expression = ParseReportExpression(
                QStringLiteral("<%1.\"%2\">").arg(a.Text("DataSetName", QStringLiteral("Dados")), field));
        o.showText = a.Bool("ShowText", true);
        o.compiled = ParseReportMemoText(o.barcodeText);
        break;
    }
    case ReportObjectKind::CheckBox: {
        o.checked = a.Bool("Checked", true);
        o.checkCross = a.Text("CheckStyle", QStringLiteral("csCross")) != u"csCheck";
        o.checkColor = a.Color("CheckColor", Qt::black);
        const QString expr = a.Text("Expression");
        if (!expr.isEmpty()) o.expression = ParseReportExpression(expr);
        const QString field = a.Text("DataField");
        if (!field.isEmpty())
            o.expression = ParseReportExpression(
                QStringLiteral("<%1.\"%2\">").arg(a.Text("DataSetName", QStringLiteral("Dados")), field));
        break;
    }
    case ReportObjectKind::Gradient:
        o.beginColor = a.Color("BeginColor", Qt::white);
        o.endColor = a.Color("EndColor", Qt::black);
        o.gradientVertical = a.Text("Style") == u"gsVertical";
        break;
    case ReportObjectKind::RichText: {
        // The RTF is kept as text, or inside the hex dump of the object's properties.
        QByteArray rtf;
        for (const char* name : {"RichEdit", "RichText", "PropData", "Text"})
            if (rtf.isEmpty() && a.Has(name)) rtf = FindRtf(a.Text(name));
        if (rtf.isEmpty() && a.Has("Text")) rtf = a.Text("Text").toUtf8();
        o.rich = std::make_shared<ReportRichText>(ParseRtf(rtf));
        o.stretch = a.Text("StretchMode") == u"smMaxHeight"      ? ReportStretch::MaxHeight
                    : a.Text("StretchMode") == u"smActualHeight" ? ReportStretch::ActualHeight
                                                                  : ReportStretch::None;
        o.gapX = a.Number("GapX", 2);
        o.gapY = a.Number("GapY", 1);
        for (ReportRichParagraph& p : o.rich->paragraphs)
            for (ReportRichRun& run : p.runs) run.compiled = ParseReportMemoText(run.text);
        break;
    }
    case ReportObjectKind::Chart:
        o.showLegend = a.Bool("ShowLegend", true);
        break; // the series are child elements
    case ReportObjectKind::CrossTab: {
        // Field lists are written one name a line; the first of each is used.
        auto first = [&](const char* name) {
            const QString text = a.Text(name);
            const QStringList names = QString(text).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
            return names.isEmpty() ? QString() : names.first().trimmed();
        };
        o.crossDataSet = a.Text("DataSetName", QStringLiteral("Dados"));
        o.rowField = first("RowFields.Text");
        o.columnField = first("ColumnFields.Text");
        o.cellField = first("CellFields.Text");
        o.rowTotals = a.Bool("ShowRowTotal", true);
        o.columnTotals = a.Bool("ShowColumnTotal", true);
        o.cellWidth = std::max(10.0, a.Number("CellWidth", 80));
        o.cellHeight = std::max(8.0, a.Number("CellHeight", 20));
        break;
    }
    }
    return true;
}

// A chart's series element: its data set's fields as expressions and the kind of series.
ReportChartSeries ReadSeries(const Attributes& a) {
    ReportChartSeries s;
    const QString type = a.Text("SeriesType", a.Text("Type")).toLower();
    s.type = type.contains(QStringLiteral("pie")) ? ReportChartType::Pie
             : type.contains(QStringLiteral("line")) ? ReportChartType::Line : ReportChartType::Bar;
    s.title = a.Text("Title", a.Text("Name"));
    s.x = ParseReportExpression(a.Text("XSource"));
    s.y = ParseReportExpression(a.Text("YSource"));
    s.color = a.Color("Color", QColor());
    s.topN = std::max(0, static_cast<int>(a.Number("TopN")));
    s.topNCaption = a.Text("TopNCaption", QStringLiteral("Outros"));
    return s;
}

class Reader {
public:
    explicit Reader(const QByteArray& xml) : x_(xml) {}

    ReportTemplate Read() {
        while (!x_.atEnd()) {
            x_.readNext();
            if (x_.isStartElement()) {
                if (x_.name() == u"TfrxReport") Report();
                else x_.skipCurrentElement();
            }
        }
        return std::move(t_);
    }

private:
    void Report() {
        const Attributes a(x_.attributes());
        t_.reportName = a.Text("ReportOptions.Name");
        const QString script = a.Text("ScriptText.Text");
        t_.hasScript = !script.isEmpty() && !script.simplified().startsWith(QStringLiteral("begin end"), Qt::CaseInsensitive);
        while (x_.readNextStartElement()) {
            const QStringView name = x_.name();
            if (name == u"TfrxReportPage") Page();
            else if (name == u"Variables") Variables();
            else Skip();
        }
    }

    void Variables() {
        while (x_.readNextStartElement()) {
            if (x_.name() == u"item") {
                const Attributes a(x_.attributes());
                const QString name = a.Text("Name");
                // Names starting with a space are categories, not variables.
                if (!name.isEmpty() && !name.startsWith(u' ')) t_.variables.push_back({name, a.Text("Value")});
            }
            x_.skipCurrentElement();
        }
    }

    void Page() {
        const Attributes a(x_.attributes());
        ReportPage p;
        p.landscape = a.Text("Orientation") == u"poLandscape";
        p.paperWidth = a.Number("PaperWidth", p.landscape ? 297 : 210);
        p.paperHeight = a.Number("PaperHeight", p.landscape ? 210 : 297);
        p.leftMargin = a.Number("LeftMargin", 10);
        p.rightMargin = a.Number("RightMargin", 10);
        p.topMargin = a.Number("TopMargin", 10);
        p.bottomMargin = a.Number("BottomMargin", 10);
        p.titleBeforeHeader = a.Bool("TitleBeforeHeader", true);
        while (x_.readNextStartElement()) {
            const QString name = x_.name().toString();
            const BandName* kind = nullptr;
            for (const BandName& b : kBands)
                if (name == QLatin1String(b.element)) kind = &b;
            if (kind) Band(kind->kind, p);
            else Skip();
        }
        std::stable_sort(p.bands.begin(), p.bands.end(), [](const ReportBand& x, const ReportBand& y) { return x.top < y.top; });
        t_.pages.push_back(std::move(p));
    }

    void Band(ReportBandKind kind, ReportPage& page) {
        const Attributes a(x_.attributes());
        ReportBand b;
        b.kind = kind;
        b.name = a.Text("Name");
        b.top = a.Number("Top");
        b.height = a.Number("Height");
        b.stretched = a.Bool("Stretched", false);
        b.startNewPage = a.Bool("StartNewPage", false);
        b.printOnFirstPage = a.Bool("PrintOnFirstPage", true);
        b.printOnLastPage = a.Bool("PrintOnLastPage", true);
        b.visible = a.Bool("Visible", true);
        b.dataSet = a.Text("DataSetName");
        b.condition = a.Text("Condition");
        if (!b.condition.isEmpty()) b.conditionExpr = ParseReportExpression(b.condition);
        while (x_.readNextStartElement()) {
            const QString element = x_.name().toString();
            ReportObject o;
            if (ReadObject(element, Attributes(x_.attributes()), o)) {
                if (o.kind == ReportObjectKind::Chart) {
                    while (x_.readNextStartElement()) {
                        if (x_.name() == u"TfrxSeriesItem") o.series.push_back(ReadSeries(Attributes(x_.attributes())));
                        x_.skipCurrentElement();
                    }
                    b.objects.push_back(std::move(o));
                    continue; // the chart's element is read to its end
                }
                b.objects.push_back(std::move(o));
            } else if (!t_.skipped.contains(element)) {
                t_.skipped << element;
            }
            x_.skipCurrentElement();
        }
        page.bands.push_back(std::move(b));
    }

    void Skip() {
        const QString element = x_.name().toString();
        if (!t_.skipped.contains(element)) t_.skipped << element;
        x_.skipCurrentElement();
    }

    QXmlStreamReader x_;
    ReportTemplate t_;
};

} // namespace

double ReportNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QColor ReportColor(const QString& text) {
    const QString t = text.trimmed();
    for (const NamedColor& c : kColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return QColor::fromRgb(c.rgb);
    if (t.compare(QStringLiteral("clNone"), Qt::CaseInsensitive) == 0) return QColor();
    bool ok = false;
    qlonglong v = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok) return QColor();
    const quint32 bits = static_cast<quint32>(v);
    if (bits == 0x1FFFFFFF || bits == 0x20000000) return QColor(); // clNone, clDefault
    if (bits & 0xFF000000) { // a system colour: the usual face of each
        switch (bits & 0xFF) {
        case 5: return Qt::white;  // window
        case 8: return Qt::black;  // window text
        default: return QColor(0xF0, 0xF0, 0xF0);
        }
    }
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF); // BGR
}

ReportTemplate ReadReportTemplate(const QByteArray& xml) {
    // Templates saved under another code page than they declare are read as code page 1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(xml);
    if (!utf8.hasError()) return Reader(xml).Read();
    QByteArray fixed = QByteArray::fromStdString(Cp1252ToUtf8(std::string_view(xml.constData(), xml.size())));
    static const QRegularExpression declared(QStringLiteral("encoding=\"[^\"]*\""));
    const QString head = QString::fromUtf8(fixed.left(200));
    const QRegularExpressionMatch m = declared.match(head);
    if (m.hasMatch() && head.left(m.capturedStart()).startsWith(QStringLiteral("<?xml")))
        fixed.replace(m.capturedStart(), m.capturedLength(), "encoding=\"utf-8\"");
    return Reader(fixed).Read();
}

} // namespace vaz
