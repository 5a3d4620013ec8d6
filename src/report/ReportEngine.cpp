// Laying a template out over its data: bands, groups, stretching, page breaks, aggregates.
#include "report/ReportEngine.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "report/ReportFormat.h"
#include "report/ReportRichText.h"

namespace vaz {

namespace {

using Band = ReportBand;
using Kind = ReportBandKind;

constexpr double kMm = kReportUnitsPerMm;
constexpr int kMaxVariableDepth = 8; // a template variable that names itself ends here

class Layout : public ReportEvalContext {
public:
    Layout(const ReportTemplate& t, const ReportDataSource* data, const ReportVariableLookup& variables,
           QDateTime start, int totalPages, const std::optional<ReportPageSetup>& setup)
        : t_(t), data_(data), variables_(variables), start_(std::move(start)), totalPages_(totalPages),
          setup_(setup) {
        startDays_ = ReportDaysFrom(start_.date(), start_.time());
    }

    std::vector<PreparedPage> Run() {
        for (const ReportPage& page : t_.pages) RunPage(page);
        return std::move(pages_);
    }
    std::vector<PreparedOutlineEntry> TakeOutline() { return std::move(outline_); }

    // ReportEvalContext
    ExprValue Field(const ReportExpression& e) override {
        if (!data_ || !haveRow_) return {};
        if (!e.dataSet.isEmpty() && e.dataSet.compare(data_->Name(), Qt::CaseInsensitive) != 0) return {};
        auto it = fieldIndex_.find(&e);
        if (it == fieldIndex_.end()) it = fieldIndex_.emplace(&e, data_->FieldIndex(e.name)).first;
        return it->second < 0 ? ExprValue() : data_->Value(row_, it->second);
    }
    ExprValue Name(const QString& name) override {
        if (variables_)
            if (std::optional<QString> v = variables_(name)) return ExprValue::Text(*v);
        if (depth_ < kMaxVariableDepth) {
            for (const ReportVariable& v : t_.variables) {
                if (v.name.compare(name, Qt::CaseInsensitive) != 0) continue;
                if (v.value.isEmpty()) return {};
                auto& parsed = variableExpr_[&v];
                if (!parsed) parsed = ParseReportExpression(v.value);
                ++depth_;
                ExprValue out = EvaluateReportExpression(*parsed, *this);
                --depth_;
                return out;
            }
        }
        // A column named alone.
        if (data_ && haveRow_) {
            const int f = data_->FieldIndex(name);
            if (f >= 0) return data_->Value(row_, f);
        }
        return {};
    }
    ExprValue System(ReportSystemValue which) override {
        switch (which) {
        case ReportSystemValue::Page: return ExprValue::Number(pageNo_);
        case ReportSystemValue::TotalPages: return ExprValue::Number(totalPages_);
        case ReportSystemValue::Line: return ExprValue::Number(line_);
        case ReportSystemValue::Date: return ExprValue::When(ExprValue::Type::Date, std::floor(startDays_));
        case ReportSystemValue::Time: return ExprValue::When(ExprValue::Type::Time, startDays_ - std::floor(startDays_));
        }
        return {};
    }
    ExprValue Aggregate(const ReportExpression& e) override {
        auto it = aggIndex_.find(&e);
        if (it == aggIndex_.end()) return ExprValue::Number(0);
        const Accumulator& a = aggs_[it->second];
        switch (e.aggregate) {
        case ReportAggregate::Sum: return ExprValue::Number(a.sum);
        case ReportAggregate::Count: return ExprValue::Number(static_cast<double>(a.count));
        case ReportAggregate::Avg: return ExprValue::Number(a.count ? a.sum / static_cast<double>(a.count) : 0);
        case ReportAggregate::Min: return a.count ? a.min : ExprValue();
        case ReportAggregate::Max: return a.count ? a.max : ExprValue();
        }
        return {};
    }

private:
    struct Accumulator {
        const ReportExpression* node;
        const Band* owner;
        double sum = 0;
        long count = 0;
        ExprValue min, max;
    };
    struct Built {
        double height = 0;
        std::vector<PreparedItem> items;
    };

    void Register(const Band& band, const std::shared_ptr<ReportExpression>& e) {
        ForEachReportNode(e, [&](const ReportExpression& n) {
            if (n.op != ReportExpression::Op::Aggregate || aggIndex_.count(&n)) return;
            aggIndex_[&n] = aggs_.size();
            aggs_.push_back(Accumulator{&n, &band});
        });
    }

    void RunPage(const ReportPage& page) {
        page_ = &page;
        geom_ = Geometry{page.paperWidth, page.paperHeight, page.leftMargin, page.topMargin, page.bottomMargin};
        if (setup_)
            geom_ = Geometry{setup_->paperWidth, setup_->paperHeight, setup_->leftMargin, setup_->topMargin,
                             setup_->bottomMargin};
        aggs_.clear();
        aggIndex_.clear();
        const Band* title = nullptr;
        const Band* master = nullptr;
        const Band* header = nullptr;
        const Band* footer = nullptr;
        const Band* summary = nullptr;
        pageHeader_ = columnHeader_ = columnFooter_ = pageFooter_ = nullptr;
        std::vector<const Band*> groupHeaders, groupFooters;
        for (const Band& b : page.bands) {
            for (const ReportObject& o : b.objects) {
                if (o.compiled)
                    for (const auto& part : o.compiled->parts) Register(b, part.expr);
                if (o.rich)
                    for (const ReportRichParagraph& p : o.rich->paragraphs)
                        for (const ReportRichRun& run : p.runs)
                            if (run.compiled)
                                for (const auto& part : run.compiled->parts) Register(b, part.expr);
                Register(b, o.expression);
            }
            switch (b.kind) {
            case Kind::ReportTitle: if (!title) title = &b; break;
            case Kind::PageHeader: if (!pageHeader_) pageHeader_ = &b; break;
            case Kind::ColumnHeader: if (!columnHeader_) columnHeader_ = &b; break;
            case Kind::Header: if (!header) header = &b; break;
            case Kind::MasterData: if (!master) master = &b; break;
            case Kind::GroupHeader: groupHeaders.push_back(&b); break;
            case Kind::GroupFooter: groupFooters.push_back(&b); break;
            case Kind::Footer: if (!footer) footer = &b; break;
            case Kind::ColumnFooter: if (!columnFooter_) columnFooter_ = &b; break;
            case Kind::ReportSummary: if (!summary) summary = &b; break;
            case Kind::PageFooter: if (!pageFooter_) pageFooter_ = &b; break;
            }
        }
        // Footers pair with headers from the inside out: the first footer closes the innermost group.
        const size_t levels = groupHeaders.size();
        std::vector<const Band*> footerOf(levels, nullptr);
        for (size_t i = 0; i < groupFooters.size() && i < levels; ++i) footerOf[levels - 1 - i] = groupFooters[i];

        firstPage_ = true;
        StartPage(title);
        if (title && !page.titleBeforeHeader) Show(*title);

        const size_t rows = master && data_ ? data_->RowCount() : 0;
        if (rows > 0) {
            row_ = 0;
            haveRow_ = true;
            if (header) Show(*header);
            std::vector<ExprValue> keys(levels);
            for (size_t r = 0; r < rows; ++r) {
                row_ = r;
                size_t changed = r == 0 ? 0 : levels;
                std::vector<ExprValue> now(levels);
                for (size_t g = 0; g < levels; ++g) {
                    if (groupHeaders[g]->conditionExpr) now[g] = EvaluateReportExpression(*groupHeaders[g]->conditionExpr, *this);
                    if (r > 0 && changed == levels && !Same(now[g], keys[g])) changed = g;
                }
                if (r > 0 && changed < levels) {
                    row_ = r - 1;
                    for (size_t g = levels; g-- > changed;)
                        if (footerOf[g]) Show(*footerOf[g]);
                    row_ = r;
                }
                for (size_t g = changed; g < levels; ++g) {
                    if (groupHeaders[g]->startNewPage && !atPageTop_) NewPage();
                    line_ = 0;
                    outlineLevel_ = static_cast<int>(g);
                    Show(*groupHeaders[g]);
                }
                keys = std::move(now);
                ++line_;
                Accumulate();
                Show(*master);
            }
            row_ = rows - 1;
            for (size_t g = levels; g-- > 0;)
                if (footerOf[g]) Show(*footerOf[g]);
            if (footer) Show(*footer);
        }
        if (summary) Show(*summary);
        EndPage(true);
        haveRow_ = false;
    }

    static bool Same(const ExprValue& a, const ExprValue& b) {
        if (a.IsNumeric() && b.IsNumeric()) return a.num == b.num;
        return a.type == b.type && a.text == b.text;
    }

    void Accumulate() {
        for (Accumulator& a : aggs_) {
            if (a.node->args.empty()) {
                ++a.count;
                continue;
            }
            const ExprValue v = EvaluateReportExpression(*a.node->args[0], *this);
            if (v.IsNull()) continue;
            a.sum += v.ToNumber();
            if (a.count == 0 || Compare(v, a.min) < 0) a.min = v;
            if (a.count == 0 || Compare(v, a.max) > 0) a.max = v;
            ++a.count;
        }
    }
    static int Compare(const ExprValue& a, const ExprValue& b) {
        if (a.IsNumeric() && b.IsNumeric()) return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
        return QString::compare(a.ToText(), b.ToText());
    }

    void StartPage(const Band* title) {
        ++pageNo_;
        PreparedPage p;
        p.widthMm = geom_.width;
        p.heightMm = geom_.height;
        pages_.push_back(std::move(p));
        curY_ = geom_.top * kMm;
        bottom_ = (geom_.height - geom_.bottom) * kMm;
        if (pageFooter_) bottom_ -= pageFooter_->height;
        atPageTop_ = true;
        const bool first = firstPage_;
        firstPage_ = false;
        if (first && title && page_->titleBeforeHeader) Place(*title, true);
        if (pageHeader_ && (!first || pageHeader_->printOnFirstPage)) Place(*pageHeader_, true);
        if (columnHeader_) Place(*columnHeader_, true);
        atPageTop_ = true;
    }

    void EndPage(bool last) {
        if (columnFooter_) Place(*columnFooter_, true);
        const bool first = pageNo_ == 1;
        if (pageFooter_ && (!last || pageFooter_->printOnLastPage) && (!first || pageFooter_->printOnFirstPage) &&
            pageFooter_->visible) {
            Built b = Build(*pageFooter_);
            const double y = (geom_.height - geom_.bottom) * kMm - b.height;
            Emit(b, y);
            ResetOwnedBy(pageFooter_);
        }
        if (columnFooter_) ResetOwnedBy(columnFooter_);
    }

    void NewPage() {
        EndPage(false);
        StartPage(nullptr);
    }

    // A band in the flow: to the next page when it does not fit here.
    void Show(const Band& band) {
        if (!band.visible) return;
        if (band.startNewPage && !atPageTop_ && band.kind != Kind::GroupHeader) NewPage();
        Built b = Build(band);
        if (curY_ + b.height > bottom_ + 1e-6 && !atPageTop_) {
            NewPage();
            b = Build(band); // page numbers may have changed
        }
        if (band.kind == Kind::GroupHeader) Outline(b, band);
        Emit(b, curY_);
        curY_ += b.height;
        atPageTop_ = false;
        ResetOwnedBy(&band);
    }

    // A band placed where the page's frame puts it (title, headers, footers): no break.
    void Place(const Band& band, bool) {
        if (!band.visible) return;
        Built b = Build(band);
        Emit(b, curY_);
        curY_ += b.height;
        ResetOwnedBy(&band);
    }

    // The outline names a group by the text its header shows (its condition's value when it shows none).
    void Outline(const Built& b, const Band& band) {
        QString text;
        for (const PreparedItem& item : b.items)
            if (item.object->kind == ReportObjectKind::Memo && !item.text.trimmed().isEmpty()) {
                text = item.text.simplified();
                break;
            }
        if (text.isEmpty() && band.conditionExpr) text = EvaluateReportExpression(*band.conditionExpr, *this).ToText();
        if (text.isEmpty()) text = band.name;
        outline_.push_back({text, static_cast<int>(pages_.size()) - 1, curY_, outlineLevel_});
    }

    void ResetOwnedBy(const Band* band) {
        for (Accumulator& a : aggs_) {
            if (a.owner != band) continue;
            a.sum = 0;
            a.count = 0;
            a.min = a.max = ExprValue();
        }
    }

    void Emit(Built& b, double y) {
        const double x = geom_.left * kMm;
        std::vector<PreparedItem>& items = pages_.back().items;
        for (PreparedItem& item : b.items) {
            item.rect.translate(x, y);
            items.push_back(std::move(item));
        }
    }

    QString Display(const ReportObject& o, const ExprValue& v) {
        if (o.hideZeros && v.IsNumeric() && v.num == 0) return QString();
        const QChar dec = o.decimalSeparator.isEmpty() ? QChar(u',') : o.decimalSeparator[0];
        const QChar thou = o.thousandSeparator.isEmpty() ? QChar() : o.thousandSeparator[0];
        switch (o.displayKind) {
        case ReportDisplayKind::Numeric:
            if (v.IsNull() || (v.type == ExprValue::Type::Text && v.text.trimmed().isEmpty())) return QString();
            if (o.displayFormat.contains(u'%')) return ReportFormatPercent(o.displayFormat, v.ToNumber(), dec, thou);
            return ReportFormatFloat(o.displayFormat, v.ToNumber(), dec, thou);
        case ReportDisplayKind::DateTime:
            if (!v.IsNumeric()) return v.ToText();
            return ReportFormatDateTime(o.displayFormat, v.num);
        case ReportDisplayKind::Boolean: {
            const QStringList words = o.displayFormat.split(u',');
            if (words.size() == 2) return words[v.ToBool() ? 1 : 0];
            return v.ToText();
        }
        case ReportDisplayKind::Text: break;
        }
        return v.ToText();
    }

    // The memo's text; `number` gets the value when the memo shows one number and nothing else.
    QString Text(const ReportObject& o, std::optional<double>* number = nullptr) {
        if (!o.compiled) return QString();
        QString out;
        int values = 0;
        bool onlyNumbers = true;
        double last = 0;
        for (const auto& part : o.compiled->parts) {
            if (!part.expr) {
                out += part.literal;
                if (!part.literal.trimmed().isEmpty()) onlyNumbers = false;
                continue;
            }
            const ExprValue v = EvaluateReportExpression(*part.expr, *this);
            ++values;
            if (v.type == ExprValue::Type::Number) last = v.num;
            else onlyNumbers = false;
            out += Display(o, v);
        }
        if (number && values == 1 && onlyNumbers && !out.trimmed().isEmpty() &&
            (o.displayKind == ReportDisplayKind::Text || o.displayKind == ReportDisplayKind::Numeric))
            *number = last;
        return out;
    }

    double TextHeight(const ReportObject& o, const QString& text) {
        auto it = metrics_.find(&o);
        if (it == metrics_.end()) it = metrics_.emplace(&o, QFontMetricsF(o.font)).first;
        const bool sideways = o.rotation == 90 || o.rotation == 270;
        const double width = std::max(1.0, (sideways ? o.height : o.width) - 2 * o.gapX);
        const int flags = (o.wordWrap ? Qt::TextWordWrap : 0) | static_cast<int>(o.align);
        const QRectF r = it->second.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
        return r.height() + 2 * o.gapY;
    }

    Built Build(const Band& band) {
        Built b;
        b.height = band.height;
        b.items.reserve(band.objects.size());
        for (const ReportObject& o : band.objects) {
            if (!o.visible) continue;
            PreparedItem item;
            item.object = &o;
            item.rect = QRectF(o.left, o.top, o.width, o.height);
            switch (o.kind) {
            case ReportObjectKind::Memo:
                item.text = Text(o, &item.number);
                if (band.stretched && o.stretch != ReportStretch::None && o.rotation == 0) {
                    const double needed = TextHeight(o, item.text);
                    if (o.stretch == ReportStretch::ActualHeight || needed > o.height) item.rect.setHeight(needed);
                }
                break;
            case ReportObjectKind::Barcode:
                item.text = o.expression ? EvaluateReportExpression(*o.expression, *this).ToText() : Text(o);
                break;
            case ReportObjectKind::CheckBox:
                item.checked = o.expression ? EvaluateReportExpression(*o.expression, *this).ToBool() : o.checked;
                break;
            case ReportObjectKind::Chart: item.chart = Chart(o); break;
            case ReportObjectKind::RichText:
                RichText(o, item);
                if (band.stretched && o.stretch != ReportStretch::None) {
                    QTextDocument doc;
                    doc.setDocumentMargin(0);
                    doc.setDefaultFont(o.font);
                    doc.setHtml(item.html);
                    doc.setTextWidth(std::max(1.0, o.width - 2 * o.gapX));
                    const double needed = doc.size().height() + 2 * o.gapY;
                    if (o.stretch == ReportStretch::ActualHeight || needed > o.height) item.rect.setHeight(needed);
                }
                break;
            case ReportObjectKind::CrossTab: {
                const double bottom = CrossTab(o, b.items);
                b.height = std::max(b.height, bottom); // the table takes the room it needs
                continue;
            }
            default: break;
            }
            if (band.stretched) b.height = std::max(b.height, item.rect.bottom());
            b.items.push_back(std::move(item));
        }
        if (band.stretched)
            for (PreparedItem& item : b.items)
                if (item.object->stretch == ReportStretch::MaxHeight) item.rect.setBottom(b.height);
        return b;
    }

    // Runs `fn` with each row of the data source as the current one, then restores the row.
    template <typename Fn>
    void ForEachRow(Fn&& fn) {
        if (!data_) return;
        const size_t keepRow = row_;
        const bool keepHave = haveRow_;
        haveRow_ = true;
        for (size_t r = 0; r < data_->RowCount(); ++r) {
            row_ = r;
            fn(r);
        }
        row_ = keepRow;
        haveRow_ = keepHave;
    }

    // A rich text's runs with their expressions filled in: as HTML to draw, as plain text to
    // search and export.
    void RichText(const ReportObject& o, PreparedItem& item) {
        if (!o.rich) return;
        std::unordered_map<const ReportRichRun*, QString> shown;
        QStringList lines;
        for (const ReportRichParagraph& p : o.rich->paragraphs) {
            QString line;
            for (const ReportRichRun& run : p.runs) {
                QString text;
                if (run.compiled)
                    for (const auto& part : run.compiled->parts)
                        text += part.expr ? Display(o, EvaluateReportExpression(*part.expr, *this)) : part.literal;
                shown[&run] = text;
                line += text;
            }
            lines << line;
        }
        item.text = lines.join(u'\n');
        item.html = ReportRichHtml(*o.rich, [&](const ReportRichRun& run) { return shown[&run]; });
    }

    // A chart's series over every row of the data: equal labels add up, in the order they come.
    std::shared_ptr<const PreparedChart> Chart(const ReportObject& o) {
        auto chart = std::make_shared<PreparedChart>();
        for (const ReportChartSeries& s : o.series) {
            PreparedChartSeries out;
            out.type = s.type;
            out.title = s.title;
            out.color = s.color;
            std::unordered_map<QString, size_t> at;
            ForEachRow([&](size_t) {
                if (!s.x || !s.y) return;
                const QString label = EvaluateReportExpression(*s.x, *this).ToText();
                const ExprValue v = EvaluateReportExpression(*s.y, *this);
                if (v.IsNull()) return;
                auto [it, added] = at.emplace(label, out.labels.size());
                if (added) {
                    out.labels.push_back(label);
                    out.values.push_back(0);
                }
                out.values[it->second] += v.ToNumber();
            });
            if (s.topN > 0 && static_cast<size_t>(s.topN) < out.values.size()) {
                std::vector<size_t> order(out.values.size());
                for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return out.values[a] > out.values[b]; });
                PreparedChartSeries top = out;
                top.labels.clear();
                top.values.clear();
                double rest = 0;
                for (size_t i = 0; i < order.size(); ++i) {
                    if (i < static_cast<size_t>(s.topN)) {
                        top.labels.push_back(out.labels[order[i]]);
                        top.values.push_back(out.values[order[i]]);
                    } else {
                        rest += out.values[order[i]];
                    }
                }
                top.labels.push_back(s.topNCaption);
                top.values.push_back(rest);
                out = std::move(top);
            }
            chart->series.push_back(std::move(out));
        }
        return chart;
    }

    // A cross-tab's cells, added to `items` at the object's place in its band: the row field's
    // values down, the column field's across, in ascending order, each cell the sum of the cell
    // field over the rows that have both; totals at the right and at the foot. Returns the
    // table's bottom in the band.
    double CrossTab(const ReportObject& o, std::vector<PreparedItem>& items) {
        if (!data_ || (!o.crossDataSet.isEmpty() && o.crossDataSet.compare(data_->Name(), Qt::CaseInsensitive) != 0))
            return o.top + o.height;
        const int rf = data_->FieldIndex(o.rowField), cf = data_->FieldIndex(o.columnField),
                  vf = data_->FieldIndex(o.cellField);
        if (rf < 0 || vf < 0) return o.top + o.height;
        auto less = [](const ExprValue& a, const ExprValue& b) { return Compare(a, b) < 0; };
        std::map<ExprValue, size_t, decltype(less)> rowKeys(less), columnKeys(less);
        struct Fact {
            ExprValue row, column;
            double value;
        };
        std::vector<Fact> facts;
        for (size_t r = 0; r < data_->RowCount(); ++r) {
            Fact f{data_->Value(r, rf), cf >= 0 ? data_->Value(r, cf) : ExprValue::Text(o.cellField),
                   data_->Value(r, vf).ToNumber()};
            rowKeys.emplace(f.row, 0);
            columnKeys.emplace(f.column, 0);
            facts.push_back(std::move(f));
        }
        size_t i = 0;
        for (auto& [k, n] : rowKeys) n = i++;
        i = 0;
        for (auto& [k, n] : columnKeys) n = i++;
        const size_t rows = rowKeys.size(), cols = columnKeys.size();
        std::vector<double> sums((rows + 1) * (cols + 1), 0); // the last row and column: totals
        for (const Fact& f : facts) {
            const size_t r = rowKeys.at(f.row), c = columnKeys.at(f.column);
            sums[r * (cols + 1) + c] += f.value;
            sums[r * (cols + 1) + cols] += f.value;
            sums[rows * (cols + 1) + c] += f.value;
            sums[rows * (cols + 1) + cols] += f.value;
        }
        const double headerWidth = o.cellWidth * 1.5, w = o.cellWidth, h = o.cellHeight;
        const bool rowTotals = o.rowTotals && cf >= 0; // one column needs no total beside it
        auto cell = [&](double x, double y, double width, const QString& text, PreparedCell kind,
                        std::optional<double> number = std::nullopt) {
            PreparedItem item;
            item.object = &o;
            item.rect = QRectF(o.left + x, o.top + y, width, h);
            item.text = text;
            item.cell = kind;
            item.number = number;
            items.push_back(std::move(item));
        };
        auto value = [](double v) { return ExprValue::Number(v).ToText(); };
        const QString total = QStringLiteral("Total");
        cell(0, 0, headerWidth, o.rowField, PreparedCell::Header);
        for (const auto& [key, c] : columnKeys) cell(headerWidth + c * w, 0, w, key.ToText(), PreparedCell::Header);
        if (rowTotals) cell(headerWidth + cols * w, 0, w, total, PreparedCell::Header);
        for (const auto& [key, r] : rowKeys) {
            const double y = (r + 1) * h;
            cell(0, y, headerWidth, key.ToText(), PreparedCell::Header);
            for (size_t c = 0; c < cols; ++c) {
                const double v = sums[r * (cols + 1) + c];
                cell(headerWidth + c * w, y, w, value(v), PreparedCell::Value, v);
            }
            if (rowTotals) cell(headerWidth + cols * w, y, w, value(sums[r * (cols + 1) + cols]), PreparedCell::Total,
                                  sums[r * (cols + 1) + cols]);
        }
        double bottom = (rows + 1) * h;
        if (o.columnTotals) {
            cell(0, bottom, headerWidth, total, PreparedCell::Total);
            for (size_t c = 0; c <= cols; ++c) {
                if (c == cols && !rowTotals) break;
                const double v = sums[rows * (cols + 1) + c];
                cell(headerWidth + c * w, bottom, w, value(v), PreparedCell::Total, v);
            }
            bottom += h;
        }
        return o.top + bottom;
    }

    const ReportTemplate& t_;
    const ReportDataSource* data_;
    const ReportVariableLookup& variables_;
    QDateTime start_;
    double startDays_ = 0;
    int totalPages_;
    const std::optional<ReportPageSetup>& setup_;
    struct Geometry {
        double width = 210, height = 297, left = 10, top = 10, bottom = 10; // mm
    } geom_;
    std::vector<PreparedOutlineEntry> outline_;
    int outlineLevel_ = 0;

    std::vector<PreparedPage> pages_;
    const ReportPage* page_ = nullptr;
    const Band* pageHeader_ = nullptr;
    const Band* columnHeader_ = nullptr;
    const Band* columnFooter_ = nullptr;
    const Band* pageFooter_ = nullptr;
    bool firstPage_ = true;
    bool atPageTop_ = true;
    double curY_ = 0, bottom_ = 0;
    int pageNo_ = 0;
    int line_ = 0;
    size_t row_ = 0;
    bool haveRow_ = false;
    int depth_ = 0;

    std::vector<Accumulator> aggs_;
    std::unordered_map<const ReportExpression*, size_t> aggIndex_;
    std::unordered_map<const ReportExpression*, int> fieldIndex_;
    std::unordered_map<const ReportVariable*, std::shared_ptr<ReportExpression>> variableExpr_;
    std::unordered_map<const ReportObject*, QFontMetricsF> metrics_;
};

bool UsesTotalPages(const ReportTemplate& t) {
    for (const ReportPage& p : t.pages)
        for (const ReportBand& b : p.bands)
            for (const ReportObject& o : b.objects) {
                if (o.compiled && o.compiled->usesTotalPages) return true;
                if (o.rich)
                    for (const ReportRichParagraph& para : o.rich->paragraphs)
                        for (const ReportRichRun& run : para.runs)
                            if (run.compiled && run.compiled->usesTotalPages) return true;
            }
    return false;
}

} // namespace

ReportEngine::ReportEngine() : template_(std::make_shared<ReportTemplate>()) {}

ReportPageSetup ReportEngine::PageSetup() const {
    if (setup_) return *setup_;
    ReportPageSetup s;
    if (template_->pages.empty()) return s;
    const ReportPage& p = template_->pages.front();
    s.paperWidth = p.paperWidth;
    s.paperHeight = p.paperHeight;
    s.leftMargin = p.leftMargin;
    s.topMargin = p.topMargin;
    s.rightMargin = p.rightMargin;
    s.bottomMargin = p.bottomMargin;
    return s;
}

bool ReportEngine::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    LoadFromXml(file.readAll());
    return true;
}

void ReportEngine::LoadFromXml(const QByteArray& xml) {
    template_ = std::make_shared<ReportTemplate>(ReadReportTemplate(xml));
    reportName = template_->reportName;
    setup_.reset();
    prepared_ = PreparedReport{};
}

bool ReportEngine::PrepareReport() {
    prepared_ = PreparedReport{};
    prepared_.source = template_;
    bool hasData = false;
    for (const ReportPage& p : template_->pages)
        for (const ReportBand& b : p.bands) hasData = hasData || b.kind == ReportBandKind::MasterData;
    if (hasData && (!data_ || data_->RowCount() == 0)) return false;
    const QDateTime start = start_.isValid() ? start_ : QDateTime::currentDateTime();
    int total = 0;
    if (UsesTotalPages(*template_))
        total = static_cast<int>(Layout(*template_, data_, variables_, start, 0, setup_).Run().size());
    Layout layout(*template_, data_, variables_, start, total, setup_);
    prepared_.pages = layout.Run();
    prepared_.outline = layout.TakeOutline();
    return true;
}

} // namespace vaz
