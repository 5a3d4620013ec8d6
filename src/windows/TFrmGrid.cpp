// The grid window: a tree view over the table's model, its menus, keys, search, sizes and printing.
#include "windows/TFrmGrid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "windows/GridItemModel.h"

namespace vaz {

namespace {

const QColor kBackground(164, 196, 235);   // the view's empty area, inactive selection
const QColor kHeader(49, 106, 197);        // column headers and the selected row
const QColor kSearch(254, 213, 71);        // the text found by incremental search
constexpr int kCellPadding = 12;           // pixels around a cell's text when fitting a column
constexpr double kLegalWidthMm = 215.9;
constexpr double kLegalHeightMm = 355.6;
constexpr double kMarginMm = 12.7;
constexpr double kFooterMm = 6.35;

// Paints the part of the focused row's searched cell that matches what was typed.
class SearchDelegate : public QStyledItemDelegate {
public:
    explicit SearchDelegate(TFrmGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString& typed = grid_.SearchText();
        if (typed.isEmpty() || index.column() != grid_.SearchColumn()) return;
        if (grid_.View()->currentIndex().siblingAtColumn(0) != index.siblingAtColumn(0)) return;
        const QString text = index.data().toString();
        if (!text.startsWith(typed, Qt::CaseInsensitive)) return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = grid_.View();
        const QRect textRect = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QFontMetrics fm(opt.font);
        const QRect inner = textRect.adjusted(margin, 0, -margin, 0);
        const int full = fm.horizontalAdvance(text);
        int x = inner.left();
        if (opt.displayAlignment & Qt::AlignRight)
            x = inner.right() + 1 - full;
        else if (opt.displayAlignment & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - full) / 2;
        const QString prefix = text.left(typed.size());
        const QRect mark(x, inner.top(), fm.horizontalAdvance(prefix), inner.height());
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(mark, kSearch);
        painter->setPen(Qt::black);
        painter->setFont(opt.font);
        painter->drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, prefix);
        painter->restore();
    }

private:
    TFrmGrid& grid_;
};

bool IsClosingKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape ||
           e->text() == QLatin1String("+");
}

} // namespace

TFrmGrid::TFrmGrid(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmGrid"));
    // System menu and maximise only; the close box closes like Enter does.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    model_ = new GridItemModel(this);
    cxGTV_con_ = new QTreeView(this);
    cxGTV_con_->setObjectName(QStringLiteral("cxGTV_con"));
    cxGTV_con_->setModel(model_);
    cxGTV_con_->setItemDelegate(new SearchDelegate(*this));
    cxGTV_con_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGTV_con_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGTV_con_->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGTV_con_->setAllColumnsShowFocus(true);
    cxGTV_con_->setUniformRowHeights(true);
    cxGTV_con_->setRootIsDecorated(false);
    cxGTV_con_->setItemsExpandable(true);
    cxGTV_con_->setExpandsOnDoubleClick(true);
    cxGTV_con_->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGTV_con_->installEventFilter(this);
    cxGTV_con_->viewport()->installEventFilter(this);

    QPalette palette = cxGTV_con_->palette();
    palette.setColor(QPalette::Base, kBackground);
    palette.setColor(QPalette::AlternateBase, kBackground);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Active, QPalette::Highlight, kHeader);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, kBackground);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    cxGTV_con_->setPalette(palette);

    QHeaderView* header = cxGTV_con_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed); // the user does not resize columns
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(49, 106, 197); color: white;"
                                         " font-weight: bold; padding: 2px 4px; border: 0px;"
                                         " border-right: 1px solid rgb(164, 196, 235); }"));
    cxGTV_con_->setSortingEnabled(true); // sorts by the indicator's section: none yet

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(cxGTV_con_);

    Actimprimir_ = new QAction(QStringLiteral("Imprimir"), this);
    ActAgrupar_ = new QAction(QStringLiteral("Agrupar Dados"), this);
    ActExpandir_ = new QAction(QStringLiteral("Expandir Dados"), this);
    connect(Actimprimir_, &QAction::triggered, this, &TFrmGrid::ActimprimirExecute);
    connect(ActAgrupar_, &QAction::triggered, this, &TFrmGrid::ActAgruparExecute);
    connect(ActExpandir_, &QAction::triggered, this, &TFrmGrid::ActExpandirExecute);
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->addAction(Actimprimir_);
    PopupMenu1_->addSeparator();
    PopupMenu1_->addAction(ActAgrupar_);
    PopupMenu1_->addAction(ActExpandir_);
    connect(PopupMenu1_, &QMenu::aboutToShow, this, [this] {
        ActimprimirUpdate();
        ActAgruparUpdate();
        ActExpandirUpdate();
    });
    connect(cxGTV_con_, &QWidget::customContextMenuRequested, this, &TFrmGrid::RowMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &TFrmGrid::HeaderMenu);
}

TFrmGrid::~TFrmGrid() = default;

GridChoice TFrmGrid::ShowModal(const GridTable& table) {
    Prepare(table);
    exec();
    return Choice();
}

void TFrmGrid::Abandon() {
    done(QDialog::Rejected);
}

void TFrmGrid::Prepare(const GridTable& table) {
    minWidths_.clear();
    for (const GridColumnSpec& c : table.columns)
        minWidths_.push_back(c.minWidth);
    model_->Load(table);
    searchText_.clear();
    BestFit();
    int sum = 0;
    for (const int w : bestWidths_)
        sum += w;
    resize(GridWindowWidth(sum), table.windowHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().center() - rect().center());
    StretchColumns();
}

// Each column as wide as its caption or the widest of its first 40 cells, never below its
// minimum width.
void TFrmGrid::BestFit() {
    const int columns = model_->columnCount();
    bestWidths_.assign(columns, 0);
    QFont bold = cxGTV_con_->header()->font();
    bold.setBold(true);
    const QFontMetrics headerMetrics(bold);
    const QFontMetrics cellMetrics(cxGTV_con_->font());
    const int rows = std::min(model_->Records(), kBestFitRows);
    for (int c = 0; c < columns; ++c) {
        int width = headerMetrics.horizontalAdvance(model_->Caption(c)) + kCellPadding;
        for (int r = 0; r < rows; ++r)
            width = std::max(width, cellMetrics.horizontalAdvance(model_->Text(r, c)) + kCellPadding);
        bestWidths_[c] = std::max(width, minWidths_[c]);
    }
}

// The columns share the view's width in proportion to their best-fit widths; where the view is
// narrower than that, none goes below its minimum width (the view then scrolls).
void TFrmGrid::StretchColumns() {
    const int columns = static_cast<int>(bestWidths_.size());
    int sum = 0;
    for (const int w : bestWidths_)
        sum += w;
    if (columns == 0 || sum <= 0) return;
    // While grouped, the data rows' first cell starts after the tree's indentation (one step for
    // the group rows' expand button, one for the level): the first column gets that room on top
    // of its own, or its text would be cut away.
    const int treeIndent = model_->GroupingColumnCount() > 0 ? 2 * cxGTV_con_->indentation() : 0;
    const int available = cxGTV_con_->viewport()->width() - treeIndent;
    QHeaderView* header = cxGTV_con_->header();
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        int width = static_cast<int>(static_cast<long long>(bestWidths_[c]) * available / sum);
        if (c == columns - 1 && available >= sum) width = available - used;
        width = std::max(width, minWidths_[c]);
        used += width;
        header->resizeSection(c, c == 0 ? width + treeIndent : width);
    }
}

void TFrmGrid::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// The first row gets the focus, and the grid the keyboard.
void TFrmGrid::FormShow() {
    const QModelIndex first = model_->index(0, 0);
    if (first.isValid()) cxGTV_con_->setCurrentIndex(first);
    cxGTV_con_->setFocus(Qt::OtherFocusReason);
}

GridChoice TFrmGrid::Choice() const {
    const QModelIndex current = cxGTV_con_->currentIndex();
    const int record = model_->RecordOf(current);
    if (record < 0) return {};
    const int position = model_->DisplayedPosition(current, [this](int g) { return Expanded(g); });
    return GridChoice{static_cast<size_t>(position), static_cast<size_t>(record)};
}

bool TFrmGrid::Expanded(int group) const {
    return cxGTV_con_->isExpanded(model_->index(group, 0));
}

// Keys that reach the window itself (the grid sees them first while it has the focus).
void TFrmGrid::keyPressEvent(QKeyEvent* event) {
    if (IsClosingKey(event)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxGTV_con_->viewport() && event->type() == QEvent::Resize) StretchColumns();
    if (watched == cxGTV_con_ && event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Enter, ESC and '+' close the window; other characters search the sorted column.
bool TFrmGrid::FormKeyPress(QKeyEvent* event) {
    if (IsClosingKey(event)) {
        accept();
        return true;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (event->key() == Qt::Key_Backspace && !searchText_.isEmpty()) {
        searchText_.chop(1);
        cxGTV_con_->viewport()->update();
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()) {
        if (!searchText_.isEmpty()) { // moving on ends the search
            searchText_.clear();
            cxGTV_con_->viewport()->update();
        }
        return false;
    }
    if (lastSearchKey_.isValid() && lastSearchKey_.elapsed() > QApplication::keyboardInputInterval() * 2)
        searchText_.clear();
    lastSearchKey_.start();
    Search(searchText_ + text);
    return true;
}

int TFrmGrid::SearchColumn() const {
    return std::max(model_->SortColumn(), 0);
}

// Jumps to the first data row, as displayed, whose text in the search column starts with text;
// a character that matches no row is not taken.
void TFrmGrid::Search(const QString& text) {
    const int column = SearchColumn();
    if (column >= model_->columnCount()) return;
    for (const auto& line : model_->DisplayedLines([this](int g) { return Expanded(g); })) {
        if (line.record < 0 || !model_->Text(line.record, column).startsWith(text, Qt::CaseInsensitive)) continue;
        searchText_ = text;
        cxGTV_con_->setCurrentIndex(model_->IndexOfRecord(line.record));
        cxGTV_con_->scrollTo(cxGTV_con_->currentIndex());
        cxGTV_con_->viewport()->update();
        return;
    }
    QApplication::beep();
}

void TFrmGrid::GroupBy(int column) {
    const int record = model_->RecordOf(cxGTV_con_->currentIndex());
    model_->GroupBy(column);
    cxGTV_con_->setRootIsDecorated(column >= 0);
    SpanGroupRows();
    if (column >= 0) cxGTV_con_->expandAll();
    const QModelIndex again = record >= 0 ? model_->IndexOfRecord(record) : model_->index(0, 0);
    if (again.isValid()) cxGTV_con_->setCurrentIndex(again);
    StretchColumns();
}

void TFrmGrid::SpanGroupRows() {
    if (model_->GroupingColumnCount() == 0) return;
    for (int g = 0; g < model_->rowCount(); ++g)
        cxGTV_con_->setFirstColumnSpanned(g, QModelIndex(), true);
}

void TFrmGrid::HeaderMenu(const QPoint& at) {
    QHeaderView* header = cxGTV_con_->header();
    const int column = header->logicalIndexAt(at);
    if (column < 0) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Ordem crescente"), this,
                   [this, column] { cxGTV_con_->sortByColumn(column, Qt::AscendingOrder); });
    menu.addAction(QStringLiteral("Ordem decrescente"), this,
                   [this, column] { cxGTV_con_->sortByColumn(column, Qt::DescendingOrder); });
    QAction* clear = menu.addAction(QStringLiteral("Remover ordenação"), this, [this] {
        cxGTV_con_->header()->setSortIndicator(-1, Qt::AscendingOrder);
        model_->sort(-1);
    });
    clear->setEnabled(model_->SortColumn() >= 0);
    menu.addSeparator();
    QAction* group = menu.addAction(QStringLiteral("Agrupar por esta coluna"), this, [this, column] { GroupBy(column); });
    group->setEnabled(model_->GroupColumn() != column);
    QAction* ungroup = menu.addAction(QStringLiteral("Desagrupar"), this, [this] { GroupBy(-1); });
    ungroup->setEnabled(model_->GroupingColumnCount() > 0);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Ajustar largura"), this, [this] { StretchColumns(); });
    menu.exec(header->mapToGlobal(at));
}

void TFrmGrid::RowMenu(const QPoint& at) {
    PopupMenu1_->exec(cxGTV_con_->viewport()->mapToGlobal(at));
}

void TFrmGrid::ActimprimirUpdate() {
    Actimprimir_->setEnabled(model_->Records() > 0);
}

void TFrmGrid::ActAgruparUpdate() {
    ActAgrupar_->setEnabled(model_->Records() > 0 && model_->GroupingColumnCount() > 0);
}

void TFrmGrid::ActExpandirUpdate() {
    ActExpandir_->setEnabled(model_->Records() > 0 && model_->GroupingColumnCount() > 0);
}

void TFrmGrid::ActAgruparExecute() {
    ActAgruparUpdate();
    if (!ActAgrupar_->isEnabled()) return;
    cxGTV_con_->collapseAll();
    const QModelIndex current = cxGTV_con_->currentIndex();
    if (current.parent().isValid()) cxGTV_con_->setCurrentIndex(current.parent());
}

void TFrmGrid::ActExpandirExecute() {
    ActExpandirUpdate();
    if (ActExpandir_->isEnabled()) cxGTV_con_->expandAll();
}

void TFrmGrid::ConfigurePrinter(QPrinter& printer) {
    printer.setPageSize(QPageSize(QSizeF(kLegalWidthMm, kLegalHeightMm), QPageSize::Millimeter,
                                  QStringLiteral("Legal"), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

void TFrmGrid::ActimprimirExecute() {
    ActimprimirUpdate();
    if (!Actimprimir_->isEnabled()) return;
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Imprimir"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTable(*p); });
    preview.exec();
}

// The table as displayed: the header on every page, then the rows in their order, group rows
// with their value and count, rows of collapsed groups left out; the page number in the footer.
int TFrmGrid::PrintTable(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    // The painter's origin is the paintable area's corner.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const double scale = printer.resolution() / 96.0; // screen pixels to printer dots
    const double footer = kFooterMm / 25.4 * printer.resolution();
    QHeaderView* header = cxGTV_con_->header();
    const int columns = model_->columnCount();
    std::vector<double> widths(columns);
    double total = 0;
    for (int c = 0; c < columns; ++c)
        total += widths[c] = header->sectionSize(c) * scale;
    const double fit = total > page.width() ? page.width() / total : 1.0; // narrow enough for the page
    for (double& w : widths)
        w *= fit;

    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * fit);
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(font);
    const double rowHeight = QFontMetricsF(font, &printer).height() * 1.4;
    const auto lines = model_->DisplayedLines([this](int g) { return Expanded(g); });
    const int perPage = std::max(1, static_cast<int>((page.height() - footer) / rowHeight) - 1);
    const int pages = std::max(1, static_cast<int>((lines.size() + perPage - 1) / perPage));
    const double pad = 3 * scale;
    const QPen grid(QColor(128, 128, 128), 0);

    for (int p = 0; p < pages; ++p) {
        if (p > 0) printer.newPage();
        double y = 0;
        painter.setFont(bold);
        double x = 0;
        for (int c = 0; c < columns; ++c) {
            const QRectF cell(x, y, widths[c], rowHeight);
            painter.fillRect(cell, QColor(217, 234, 247));
            painter.setPen(grid);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            painter.drawText(cell.adjusted(pad, 0, -pad, 0), model_->Alignment(c), model_->Caption(c));
            x += widths[c];
        }
        y += rowHeight;
        painter.setFont(font);
        const size_t end = std::min(lines.size(), static_cast<size_t>(p + 1) * perPage);
        for (size_t i = static_cast<size_t>(p) * perPage; i < end; ++i) {
            const auto& line = lines[i];
            if (line.record < 0) {
                const QRectF row(0, y, x, rowHeight);
                painter.fillRect(row, QColor(QRgb(GridItemModel::kGroupRowBackground)));
                painter.setPen(grid);
                painter.drawRect(row);
                painter.setPen(Qt::black);
                painter.drawText(row.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 model_->GroupText(line.group));
            } else {
                double cx = 0;
                for (int c = 0; c < columns; ++c) {
                    const QRectF cell(cx, y, widths[c], rowHeight);
                    painter.setPen(grid);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    painter.drawText(cell.adjusted(pad, 0, -pad, 0), model_->Alignment(c),
                                     model_->Text(line.record, c));
                    cx += widths[c];
                }
            }
            y += rowHeight;
        }
        painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages));
    }
    painter.end();
    return pages;
}

std::unique_ptr<GridWindow> QtGridWindowFactory::CreateGridWindow() {
    return std::make_unique<TFrmGrid>(parent_);
}

} // namespace vaz
