// Painting the items of a prepared page: memos, lines, shapes, pictures, barcodes, check boxes.
#include "report/ReportRenderer.h"

#include <QFont>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPolygonF>
#include <cmath>
#include <memory>
#include <zint.h>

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

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

void Barcode(QPainter& p, const PreparedItem& item) {
    const ReportObject& o = *item.object;
    if (o.fill.isValid()) p.fillRect(item.rect, o.fill);
    p.save();
    const QRectF r = Rotated(p, item.rect, o.rotation);
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    const QByteArray data = item.text.toUtf8();
    bool drawn = false;
    if (symbol && o.symbology != 0 && !data.isEmpty()) {
        symbol->symbology = o.symbology;
        symbol->input_mode = UNICODE_MODE;
        symbol->show_hrt = o.showText ? 1 : 0;
        const int err = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                        static_cast<int>(data.size()));
        if (err < ZINT_ERROR && ZBarcode_Buffer_Vector(symbol.get(), 0) < ZINT_ERROR && symbol->vector &&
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
