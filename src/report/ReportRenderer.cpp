// Painting the items of a prepared page: memos, lines, shapes, pictures, barcodes, check boxes.
#include "report/ReportRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPolygonF>
#include <QTextDocument>
#include <cmath>
#include <memory>
#include <zint.h>

#include "base/LateLibrary.h"
#include "report/ReportExpression.h"

namespace vaz {

namespace {

QPen FramePen(const ReportObject& o) {
    QPen pen(o.frameColor.isValid() ? o.frameColor : QColor(Qt::black));
    pen.setWidthF(std::max(0.1, o.frameWidth));
    pen.setStyle(o.frameStyle);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void Frame(QPainter& p, const ReportObject& o, const QRectF& r) {
    if (o.frameSides == 0) return;
    p.setPen(FramePen(o));
    if (o.frameSides & kFrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frameSides & kFrameRight) p.drawLine(r.topRight(), r.bottomRight());
    if (o.frameSides & kFrameTop) p.drawLine(r.topLeft(), r.topRight());
    if (o.frameSides & kFrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Rotates the painter about the item's centre and gives the rectangle to draw in, for text
// turned 90, 180 or 270 degrees counter-clockwise.
QRectF Rotated(QPainter& p, const QRectF& r, int rotation) {
    if (rotation == 0) return r;
    p.translate(r.center());
    p.rotate(-rotation);
    const bool sideways = rotation == 90 || rotation == 270;
    const QSizeF s = sideways ? QSizeF(r.height(), r.width()) : r.size();
    return QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height());
}

void Memo(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    if (!item.text.isEmpty()) {
        p.save();
        const QRectF r = Rotated(p, item.rect, o.rotation).adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
        p.setFont(o.font);
        p.setPen(o.fontColor);
        int flags = static_cast<int>(o.align) | (o.wordWrap ? Qt::TextWordWrap : 0);
        if (o.justify) flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignJustify;
        p.drawText(r, flags, item.text);
        p.restore();
    }
    Frame(p, o, item.rect);
}

void Line(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    p.setPen(FramePen(o));
    const QRectF& r = item.rect;
    p.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
}

void Shape(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    const QRectF& r = item.rect;
    p.setPen(FramePen(o));
    p.setBrush(o.fill.isValid() ? QBrush(o.fill) : Qt::NoBrush);
    switch (o.shape) {
    case ReportShapeKind::Rectangle: p.drawRect(r); break;
    case ReportShapeKind::RoundRectangle: {
        const double radius = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ReportShapeKind::Ellipse: p.drawEllipse(r); break;
    case ReportShapeKind::Triangle:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ReportShapeKind::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case ReportShapeKind::Diagonal1: p.drawLine(r.bottomLeft(), r.topRight()); break;
    case ReportShapeKind::Diagonal2: p.drawLine(r.topLeft(), r.bottomRight()); break;
    }
    p.setBrush(Qt::NoBrush);
}

void Picture(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    if (o.picture && !o.picture->isNull()) {
        QRectF target = item.rect;
        const QSizeF natural(o.picture->width(), o.picture->height());
        if (!o.stretchPicture) {
            target.setSize(natural);
        } else if (o.keepAspect) {
            target.setSize(natural.scaled(item.rect.size(), Qt::KeepAspectRatio));
        }
        if (o.center || (o.stretchPicture && o.keepAspect)) target.moveCenter(item.rect.center());
        p.save();
        p.setClipRect(item.rect, Qt::IntersectClip);
        p.drawImage(target, *o.picture);
        p.restore();
    }
    Frame(p, o, item.rect);
}

// libzint is opened for the first barcode drawn (see base/LateLibrary.h).
#define VAZ_ZINT_FUNCTIONS(F) F(ZBarcode_Create) F(ZBarcode_Delete) F(ZBarcode_Encode) F(ZBarcode_Buffer_Vector)
VAZ_LATE_TABLE(ZintFunctions, Zint, VAZ_ZINT_FUNCTIONS, VAZ_ZINT_SONAME)

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { Zint()->ZBarcode_Delete(s); }
};

void Barcode(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    p.save();
    const QRectF r = Rotated(p, item.rect, o.rotation);
    // Without libzint the value is written as text, as for a value the symbology cannot carry.
    const ZintFunctions* zint = Zint();
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(zint != nullptr ? zint->ZBarcode_Create() : nullptr);
    const QByteArray data = item.text.toUtf8();
    bool drawn = false;
    if (symbol && o.symbology != 0 && !data.isEmpty()) {
        symbol->symbology = o.symbology;
        symbol->input_mode = UNICODE_MODE;
        symbol->show_hrt = o.showText ? 1 : 0;
        const int err = zint->ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                              static_cast<int>(data.size()));
        if (err < ZINT_ERROR && zint->ZBarcode_Buffer_Vector(symbol.get(), 0) < ZINT_ERROR && symbol->vector &&
            symbol->vector->width > 0 && symbol->vector->height > 0) {
            const zint_vector& v = *symbol->vector;
            double sx = r.width() / v.width, sy = r.height() / v.height;
            QPointF origin = r.topLeft();
            if (o.symbology == BARCODE_QRCODE || o.symbology == BARCODE_DATAMATRIX) { // square modules
                sx = sy = std::min(sx, sy);
                origin += QPointF((r.width() - v.width * sx) / 2, (r.height() - v.height * sy) / 2);
            }
            p.setPen(Qt::NoPen);
            for (const zint_vector_rect* b = v.rectangles; b; b = b->next)
                p.fillRect(QRectF(origin.x() + b->x * sx, origin.y() + b->y * sy, b->width * sx, b->height * sy),
                           b->colour == 8 ? Qt::white : Qt::black);
            for (const zint_vector_circle* c = v.circles; c; c = c->next) {
                p.setBrush(c->colour ? Qt::white : Qt::black);
                const double d = c->diameter * sx;
                p.drawEllipse(QPointF(origin.x() + c->x * sx, origin.y() + c->y * sy), d / 2, d / 2);
            }
            QFont font(QStringLiteral("Arial"));
            for (const zint_vector_string* s = v.strings; s; s = s->next) {
                font.setPixelSize(static_cast<int>(std::clamp(s->fsize * sy, 1.0, 2000.0)));
                p.setFont(font);
                p.setPen(Qt::black);
                const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
                const double width = std::max<double>(s->width * sx, p.fontMetrics().horizontalAdvance(text));
                const double x = origin.x() + s->x * sx;
                const double left = s->halign == 1 ? x : s->halign == 2 ? x - width : x - width / 2;
                p.drawText(QPointF(left + (width - p.fontMetrics().horizontalAdvance(text)) / 2, origin.y() + s->y * sy), text);
            }
            drawn = true;
        }
    }
    if (!drawn && !item.text.isEmpty()) { // a value the symbology cannot carry: its text, so nothing is silently lost
        p.setPen(Qt::black);
        p.setFont(o.font);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, item.text);
    }
    p.restore();
    Frame(p, o, item.rect);
}

void CheckBox(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    Frame(p, o, item.rect);
    if (!item.checked) return;
    QPen pen(o.checkColor.isValid() ? o.checkColor : QColor(Qt::black));
    pen.setWidthF(std::max(1.0, std::min(item.rect.width(), item.rect.height()) / 8));
    p.setPen(pen);
    const QRectF r = item.rect.adjusted(item.rect.width() / 5, item.rect.height() / 5, -item.rect.width() / 5,
                                        -item.rect.height() / 5);
    if (o.checkCross) {
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    } else {
        p.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()), QPointF(r.left() + r.width() / 3, r.bottom()),
                                  r.topRight()}));
    }
}

void Gradient(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    const QRectF& r = item.rect;
    QLinearGradient g(r.topLeft(), o.gradientVertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, o.beginColor.isValid() ? o.beginColor : QColor(Qt::white));
    g.setColorAt(1, o.endColor.isValid() ? o.endColor : QColor(Qt::black));
    p.fillRect(r, g);
    Frame(p, o, r);
}

// Rich text: its HTML laid out in the object's width, clipped to the object.
void RichText(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    if (!item.html.isEmpty()) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(o.font);
        doc.setDefaultStyleSheet(QStringLiteral("p { color: %1 }").arg(o.fontColor.name()));
        doc.setHtml(item.html);
        const QRectF r = item.rect.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
        doc.setTextWidth(std::max(1.0, r.width()));
        p.save();
        p.setClipRect(item.rect, Qt::IntersectClip);
        p.translate(r.topLeft());
        doc.drawContents(&p, QRectF(0, 0, r.width(), r.height()));
        p.restore();
    }
    Frame(p, o, item.rect);
}

// A cross-tab cell: headers and totals shaded and bold, values to the right, all framed.
void CrossTabCell(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    const bool emphasis = item.cell == PreparedCell::Header || item.cell == PreparedCell::Total;
    if (emphasis) p.fillRect(item.rect, QColor(0xE8, 0xE8, 0xE8));
    else if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    QFont font = o.font;
    font.setBold(emphasis || o.font.bold());
    p.setFont(font);
    p.setPen(o.fontColor);
    const Qt::Alignment align = (item.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    p.drawText(item.rect.adjusted(o.gapX + 1, 0, -o.gapX - 1, 0), static_cast<int>(align), item.text);
    QPen pen(QColor(0x60, 0x60, 0x60));
    pen.setWidthF(0.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(item.rect);
}

QColor SeriesColor(const PreparedChartSeries& s, size_t index) {
    static const QColor kPalette[] = {QColor(0x44, 0x72, 0xC4), QColor(0xED, 0x7D, 0x31), QColor(0xA5, 0xA5, 0xA5),
                                      QColor(0xFF, 0xC0, 0x00), QColor(0x5B, 0x9B, 0xD5), QColor(0x70, 0xAD, 0x47),
                                      QColor(0x26, 0x44, 0x78), QColor(0x9E, 0x48, 0x0E), QColor(0x63, 0x63, 0x63)};
    if (s.color.isValid()) return s.color;
    return kPalette[index % std::size(kPalette)];
}

// Round steps for an axis: 1, 2 or 5 times a power of ten.
double NiceStep(double range, int divisions) {
    if (range <= 0) return 1;
    const double raw = range / divisions;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

void Legend(QPainter& p, const QRectF& area, const std::vector<std::pair<QString, QColor>>& entries) {
    const QFontMetricsF fm(p.font());
    double y = area.top();
    for (const auto& [text, color] : entries) {
        if (y + fm.height() > area.bottom()) break;
        p.fillRect(QRectF(area.left(), y + 2, fm.height() - 4, fm.height() - 4), color);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left() + fm.height(), y, area.width() - fm.height(), fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, area.width() - fm.height()));
        y += fm.height();
    }
}

void PieChart(QPainter& p, const QRectF& area, const PreparedChartSeries& s, bool legend) {
    double total = 0;
    for (double v : s.values) total += std::max(0.0, v);
    const double side = std::min(legend ? area.width() * 0.6 : area.width(), area.height()) - 8;
    if (side <= 0 || total <= 0) return;
    const QRectF pie(area.left() + 4, area.top() + (area.height() - side) / 2, side, side);
    double angle = 90 * 16;
    std::vector<std::pair<QString, QColor>> entries;
    for (size_t i = 0; i < s.values.size(); ++i) {
        const double v = std::max(0.0, s.values[i]);
        const double span = -v / total * 360 * 16;
        PreparedChartSeries one;
        const QColor color = SeriesColor(one, i);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(color);
        p.drawPie(pie, static_cast<int>(std::lround(angle)), static_cast<int>(std::lround(span)));
        angle += span;
        entries.emplace_back(QStringLiteral("%1 (%2 %)").arg(s.labels[i]).arg(std::lround(v / total * 100)), color);
    }
    p.setBrush(Qt::NoBrush);
    if (legend) Legend(p, QRectF(pie.right() + 8, area.top() + 4, area.right() - pie.right() - 12, area.height() - 8), entries);
}

void AxisChart(QPainter& p, const QRectF& area, const PreparedChart& chart, bool legend) {
    // The labels of every series, in order of first appearance.
    std::vector<QString> labels;
    double top = 0, bottom = 0;
    for (const PreparedChartSeries& s : chart.series) {
        for (size_t i = 0; i < s.labels.size(); ++i) {
            if (std::find(labels.begin(), labels.end(), s.labels[i]) == labels.end()) labels.push_back(s.labels[i]);
            top = std::max(top, s.values[i]);
            bottom = std::min(bottom, s.values[i]);
        }
    }
    if (labels.empty()) return;
    const QFontMetricsF fm(p.font());
    const double step = NiceStep(top - bottom, 5);
    top = std::ceil(top / step) * step;
    bottom = std::floor(bottom / step) * step;
    if (top == bottom) top = bottom + step;
    double axisWidth = 0;
    for (double v = bottom; v <= top + step / 2; v += step)
        axisWidth = std::max(axisWidth, fm.horizontalAdvance(ExprValue::Number(v).ToText()));
    const bool showLegend = legend && chart.series.size() > 1;
    QRectF plot = area.adjusted(axisWidth + 8, fm.height() / 2 + 4, -8, -fm.height() - 6);
    if (showLegend) plot.setTop(plot.top() + fm.height() * static_cast<double>(chart.series.size()));
    if (plot.width() <= 4 || plot.height() <= 4) return;
    auto yOf = [&](double v) { return plot.bottom() - (v - bottom) / (top - bottom) * plot.height(); };
    QPen grid(QColor(0xD0, 0xD0, 0xD0));
    grid.setWidthF(0.5);
    for (double v = bottom; v <= top + step / 2; v += step) {
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), yOf(v) - fm.height() / 2, axisWidth + 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   ExprValue::Number(v).ToText());
    }
    const double slot = plot.width() / static_cast<double>(labels.size());
    // Labels under the axis, every k-th when they would run into each other.
    double widest = 0;
    for (const QString& l : labels) widest = std::max(widest, fm.horizontalAdvance(l));
    const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil((widest + 6) / slot)));
    p.setPen(Qt::black);
    for (size_t i = 0; i < labels.size(); i += every)
        p.drawText(QRectF(plot.left() + slot * i - slot * (every - 1) / 2.0, plot.bottom() + 2, slot * every, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(labels[i], Qt::ElideRight, slot * every));
    size_t bars = 0;
    for (const PreparedChartSeries& s : chart.series) bars += s.type == ReportChartType::Line ? 0 : 1;
    size_t bar = 0;
    for (size_t si = 0; si < chart.series.size(); ++si) {
        const PreparedChartSeries& s = chart.series[si];
        const QColor color = SeriesColor(s, si);
        auto indexOf = [&](const QString& l) {
            return static_cast<size_t>(std::find(labels.begin(), labels.end(), l) - labels.begin());
        };
        if (s.type == ReportChartType::Line) {
            QPolygonF line;
            for (size_t i = 0; i < s.values.size(); ++i)
                line << QPointF(plot.left() + slot * (indexOf(s.labels[i]) + 0.5), yOf(s.values[i]));
            QPen pen(color, 2);
            p.setPen(pen);
            p.drawPolyline(line);
            p.setBrush(color);
            for (const QPointF& pt : line) p.drawEllipse(pt, 2.5, 2.5);
            p.setBrush(Qt::NoBrush);
        } else {
            const double groupWidth = slot * 0.75, width = groupWidth / static_cast<double>(std::max<size_t>(1, bars));
            for (size_t i = 0; i < s.values.size(); ++i) {
                const double x = plot.left() + slot * indexOf(s.labels[i]) + (slot - groupWidth) / 2 + width * bar;
                const double y0 = yOf(0), y1 = yOf(s.values[i]);
                p.fillRect(QRectF(x, std::min(y0, y1), width, std::abs(y1 - y0)), color);
            }
            ++bar;
        }
    }
    p.setPen(Qt::black);
    p.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    if (showLegend) {
        std::vector<std::pair<QString, QColor>> entries;
        for (size_t si = 0; si < chart.series.size(); ++si)
            entries.emplace_back(chart.series[si].title, SeriesColor(chart.series[si], si));
        Legend(p, QRectF(plot.left(), area.top() + 2, plot.width(), fm.height() * static_cast<double>(entries.size())), entries);
    }
}

void Chart(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    if (item.chart && !item.chart->series.empty()) {
        p.save();
        p.setClipRect(item.rect, Qt::IntersectClip);
        p.setFont(o.font);
        const PreparedChartSeries& first = item.chart->series.front();
        if (first.type == ReportChartType::Pie) PieChart(p, item.rect, first, o.showLegend);
        else AxisChart(p, item.rect, *item.chart, o.showLegend);
        p.restore();
    }
    Frame(p, o, item.rect);
}

QPageLayout LayoutOf(const PreparedPage& page) {
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

void InstallReportFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

void PaintReportPage(QPainter& p, const PreparedPage& page) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem& item : page.items) {
        switch (item.object->kind) {
        case ReportObjectKind::Memo: Memo(p, item); break;
        case ReportObjectKind::Line: Line(p, item); break;
        case ReportObjectKind::Shape: Shape(p, item); break;
        case ReportObjectKind::Picture: Picture(p, item); break;
        case ReportObjectKind::Barcode: Barcode(p, item); break;
        case ReportObjectKind::CheckBox: CheckBox(p, item); break;
        case ReportObjectKind::Gradient: Gradient(p, item); break;
        case ReportObjectKind::Chart: Chart(p, item); break;
        case ReportObjectKind::CrossTab: CrossTabCell(p, item); break;
        case ReportObjectKind::RichText: RichText(p, item); break;
        }
    }
}

QImage RenderPageImage(const PreparedPage& page, double scale, double devicePixelRatio) {
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double pixels = scale * dpr;
    const QSize size(std::max(1, static_cast<int>(std::lround(page.widthMm * kReportUnitsPerMm * pixels))),
                     std::max(1, static_cast<int>(std::lround(page.heightMm * kReportUnitsPerMm * pixels))));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pixels, pixels);
    PaintReportPage(painter, page);
    painter.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

bool RenderReport(const PreparedReport& report, QPagedPaintDevice& device) {
    if (report.pages.empty()) return true;
    device.setPageLayout(LayoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(LayoutOf(report.pages[i]));
            device.newPage();
        }
        painter.save();
        // The device's origin is the paper's corner (no margins); one unit is 1/96 inch.
        const double scale = device.logicalDpiX() / 96.0;
        painter.scale(scale, scale);
        PaintReportPage(painter, report.pages[i]);
        painter.restore();
    }
    return painter.end();
}

PreparedReport SelectPages(const PreparedReport& all, int from, int to, int copies, bool collate) {
    PreparedReport out;
    out.source = all.source;
    const int last = static_cast<int>(all.pages.size());
    if (from <= 0 || from > last) from = 1;
    if (to <= 0 || to > last) to = last;
    if (to < from) std::swap(from, to);
    copies = std::max(1, copies);
    if (last == 0) return out;
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            for (int p = from; p <= to; ++p) out.pages.push_back(all.pages[static_cast<size_t>(p - 1)]);
    } else {
        for (int p = from; p <= to; ++p)
            for (int copy = 0; copy < copies; ++copy) out.pages.push_back(all.pages[static_cast<size_t>(p - 1)]);
    }
    return out;
}

bool ExportReportPdf(const PreparedReport& report, const QString& path, const QString& title) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("vazavovu"));
    if (report.pages.empty()) { // an empty report is still a file with one blank page
        QPainter painter(&writer);
        return painter.end();
    }
    return RenderReport(report, writer);
}

} // namespace vaz
