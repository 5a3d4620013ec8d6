// The preview window: tool bar, outline and the page view that draws only the pages in sight.
#include "windows/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "base/Cp1252.h"
#include "report/ReportEngine.h"
#include "report/ReportRenderer.h"
#include "services/RAWPrinting.h"
#include "windows/ReportPrint.h"

namespace vaz {

namespace {

constexpr int kGap = 12;               // grey between pages and around them, screen pixels
constexpr size_t kKeptPages = 8;       // rendered pages kept for scrolling back and forth
constexpr qint64 kMaxCachedBytes = 48LL << 20; // pages larger than this are drawn straight onto the view
constexpr int kOutlinePageRole = Qt::UserRole;
constexpr int kOutlineTopRole = Qt::UserRole + 1;

struct Paper {
    const char* name;
    double width, height; // mm, portrait
};
constexpr Paper kPapers[] = {
    {"A4", 210, 297}, {"A3", 297, 420}, {"A5", 148, 210}, {"Carta", 215.9, 279.4}, {"Ofício", 215.9, 355.6},
    {"Legal", 215.9, 355.6}, {"Formulário contínuo 15 x 11", 381, 279.4},
};

} // namespace

// The pages one under the other at the preview's zoom. Only pages that meet the exposed area are
// drawn; each is rendered once at the screen's pixel density and kept for a while.
class PreviewPages : public QWidget {
public:
    explicit PreviewPages(ReportPreview& preview) : QWidget(nullptr), preview_(preview) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("pages"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
        ReportPreviewModel& model = preview_.model_;
        const double scale = preview_.scale_;
        for (int page = 0; page < model.PageCount(); ++page) {
            const QSizeF size = model.PageSize(page) * scale;
            const QRectF place(std::max(0.0, (width() - size.width()) / 2), preview_.PageTop(page), size.width(),
                               size.height());
            if (place.top() > event->rect().bottom()) break;
            if (!place.intersects(event->rect())) continue;
            const qint64 bytes = static_cast<qint64>(size.width() * devicePixelRatioF()) *
                                 static_cast<qint64>(size.height() * devicePixelRatioF()) * 4;
            if (bytes <= kMaxCachedBytes) {
                p.drawImage(place.topLeft(), preview_.PageImage(page));
            } else { // a page at a great zoom: only the part in sight, straight from the vectors
                p.save();
                p.setClipRect(place.intersected(QRectF(event->rect())));
                p.fillRect(place, Qt::white);
                p.translate(place.topLeft());
                p.scale(scale, scale);
                PaintReportPage(p, model.Report()->pages[static_cast<size_t>(page)]);
                p.restore();
            }
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.setBrush(Qt::NoBrush);
            p.drawRect(place.adjusted(-0.5, -0.5, 0.5, 0.5));
            // What the search found, the current find framed in orange.
            const std::vector<PreviewFindHit>& hits = model.Hits();
            for (size_t h = 0; h < hits.size(); ++h) {
                if (hits[h].page != page) continue;
                const QRectF r(place.left() + hits[h].rect.left() * scale, place.top() + hits[h].rect.top() * scale,
                               hits[h].rect.width() * scale, hits[h].rect.height() * scale);
                const bool current = static_cast<int>(h) == model.CurrentHit();
                p.fillRect(r, current ? QColor(255, 140, 0, 90) : QColor(255, 255, 0, 90));
                if (current) {
                    p.setPen(QPen(QColor(255, 120, 0), 2));
                    p.drawRect(r);
                }
            }
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        if (event->modifiers() & Qt::ControlModifier) {
            if (event->angleDelta().y() > 0) preview_.ZoomIn();
            else if (event->angleDelta().y() < 0) preview_.ZoomOut();
            event->accept();
            return;
        }
        QWidget::wheelEvent(event);
    }

private:
    ReportPreview& preview_;
};

ReportPreview::ReportPreview(ReportEngine& engine, const QString& title, QWidget* parent)
    : QDialog(parent), engine_(engine), title_(title), model_(&engine.Prepared()) {
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(title);
    setModal(true);
    setWindowState(windowState() | Qt::WindowMaximized);
    setSizeGripEnabled(false);

    auto* bar = new QWidget(this);
    BuildToolBar(bar);

    outline_ = new QTreeWidget;
    outline_->setObjectName(QStringLiteral("outline"));
    outline_->setHeaderHidden(true);
    outline_->setMinimumWidth(160);
    connect(outline_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        ShowPage(item->data(0, kOutlinePageRole).toInt());
        const double top = item->data(0, kOutlineTopRole).toDouble();
        if (top > 0) scroll_->verticalScrollBar()->setValue(PageTop(model_.CurrentPage()) + static_cast<int>(top * scale_) - kGap);
    });
    connect(outline_, &QTreeWidget::itemClicked, outline_, &QTreeWidget::itemActivated);

    pages_ = new PreviewPages(*this);
    scroll_ = new QScrollArea;
    scroll_->setWidget(pages_);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setFocusPolicy(Qt::StrongFocus);
    scroll_->viewport()->installEventFilter(this);
    scroll_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnScrolled(); });

    split_ = new QSplitter(Qt::Horizontal);
    split_->addWidget(outline_);
    split_->addWidget(scroll_);
    split_->setStretchFactor(1, 1);
    split_->setSizes({200, 1000});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split_, 1);

    FillOutline();
    Relayout();
    Refresh();
    scroll_->setFocus();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::BuildToolBar(QWidget* host) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(4, 2, 4, 2);
    auto* bar = new QToolBar(host);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(bar, 1);

    QAction* print = bar->addAction(QStringLiteral("Imprimir"), this, [this] { Print(); });
    print->setShortcut(QKeySequence::Print);
    print->setObjectName(QStringLiteral("print"));

    auto* exportMenu = new QMenu(this);
    const std::pair<const char*, ReportExportFormat> formats[] = {
        {"Arquivo PDF...", ReportExportFormat::Pdf},      {"Texto...", ReportExportFormat::Text},
        {"RTF...", ReportExportFormat::Rtf},              {"Planilha XLSX...", ReportExportFormat::Xlsx},
        {"Matricial (arquivo)...", ReportExportFormat::DotMatrix},
    };
    for (const auto& [name, format] : formats) {
        const ReportExportFormat f = format;
        exportMenu->addAction(QString::fromUtf8(name), this, [this, f] { ExportDialog(f); });
    }
    exportMenu->addAction(QStringLiteral("Matricial na impressora"), this, [this] { PrintDotMatrix(); });
    auto* exportButton = new QToolButton(bar);
    exportButton->setText(QStringLiteral("Exportar"));
    exportButton->setObjectName(QStringLiteral("export"));
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(exportButton);
    bar->addSeparator();

    bar->addAction(QStringLiteral("−"), this, [this] { ZoomOut(); })->setToolTip(QStringLiteral("Diminuir"));
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->addItem(QStringLiteral("Largura da página"));
    zoomBox_->addItem(QStringLiteral("Página inteira"));
    for (double step : ReportPreviewModel::kZoomSteps) zoomBox_->addItem(QStringLiteral("%1 %").arg(step));
    zoomBox_->setMinimumContentsLength(16);
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        if (index == 0) ShowZoom(PreviewZoomMode::PageWidth);
        else if (index == 1) ShowZoom(PreviewZoomMode::WholePage);
        else ShowZoom(PreviewZoomMode::Percent, ReportPreviewModel::kZoomSteps[index - 2]);
    });
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        QString t = zoomBox_->currentText();
        t.remove(u'%');
        bool ok = false;
        const double percent = t.trimmed().replace(u',', u'.').toDouble(&ok);
        if (ok) ShowZoom(PreviewZoomMode::Percent, percent);
        else Refresh();
    });
    bar->addWidget(zoomBox_);
    bar->addAction(QStringLiteral("+"), this, [this] { ZoomIn(); })->setToolTip(QStringLiteral("Aumentar"));
    bar->addSeparator();

    findEntry_ = new QLineEdit(bar);
    findEntry_->setObjectName(QStringLiteral("find"));
    findEntry_->setPlaceholderText(QStringLiteral("Localizar"));
    findEntry_->setClearButtonEnabled(true);
    findEntry_->setMaximumWidth(200);
    connect(findEntry_, &QLineEdit::returnPressed, this, [this] {
        if (findEntry_->text() == model_.FindText() && !model_.Hits().empty()) FindNext();
        else FindText(findEntry_->text());
    });
    bar->addWidget(findEntry_);
    bar->addAction(QStringLiteral("Anterior"), this, [this] { FindPrevious(); })->setShortcut(QKeySequence::FindPrevious);
    bar->addAction(QStringLiteral("Próximo"), this, [this] { FindNext(); })->setShortcut(QKeySequence::FindNext);
    findCount_ = new QLabel(bar);
    bar->addWidget(findCount_);
    QAction* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { findEntry_->setFocus(), findEntry_->selectAll(); });
    addAction(find);
    bar->addSeparator();

    outlineAction_ = bar->addAction(QStringLiteral("Estrutura"), this, [this](bool on) { ShowOutline(on); });
    outlineAction_->setCheckable(true);
    outlineAction_->setChecked(true);
    bar->addAction(QStringLiteral("Configurar página"), this, [this] { PageSetupDialog(); });
    bar->addSeparator();

    firstAction_ = bar->addAction(QStringLiteral("|◀"), this, [this] { ShowPage(0); });
    firstAction_->setToolTip(QStringLiteral("Primeira página"));
    priorAction_ = bar->addAction(QStringLiteral("◀"), this, [this] { ShowPage(model_.CurrentPage() - 1); });
    priorAction_->setToolTip(QStringLiteral("Página anterior"));
    pageEntry_ = new QLineEdit(bar);
    pageEntry_->setObjectName(QStringLiteral("page"));
    pageEntry_->setMaximumWidth(60);
    pageEntry_->setAlignment(Qt::AlignRight);
    connect(pageEntry_, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const int n = pageEntry_->text().trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= model_.PageCount()) ShowPage(n - 1);
        else Refresh(); // not a page: the entry shows the current one again
        scroll_->setFocus();
    });
    bar->addWidget(pageEntry_);
    pageTotal_ = new QLabel(bar);
    bar->addWidget(pageTotal_);
    nextAction_ = bar->addAction(QStringLiteral("▶"), this, [this] { ShowPage(model_.CurrentPage() + 1); });
    nextAction_->setToolTip(QStringLiteral("Próxima página"));
    lastAction_ = bar->addAction(QStringLiteral("▶|"), this, [this] { ShowPage(model_.PageCount() - 1); });
    lastAction_->setToolTip(QStringLiteral("Última página"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("Fechar"), this, [this] { reject(); });
}

void ReportPreview::FillOutline() {
    outline_->clear();
    const PreparedReport* report = model_.Report();
    if (!report) return;
    std::vector<QTreeWidgetItem*> pages;
    for (int p = 0; p < model_.PageCount(); ++p) {
        auto* item = new QTreeWidgetItem(outline_, {QStringLiteral("Página %1").arg(p + 1)});
        item->setData(0, kOutlinePageRole, p);
        pages.push_back(item);
    }
    // Group headers under the page where they start, nested by level.
    std::vector<QTreeWidgetItem*> open;
    int openPage = -1;
    for (const PreparedOutlineEntry& e : report->outline) {
        if (e.page < 0 || e.page >= static_cast<int>(pages.size())) continue;
        if (e.page != openPage) open.clear(), openPage = e.page;
        open.resize(std::min<size_t>(open.size(), static_cast<size_t>(e.level)));
        QTreeWidgetItem* parent = open.empty() ? pages[static_cast<size_t>(e.page)] : open.back();
        auto* item = new QTreeWidgetItem(parent, {e.text});
        item->setData(0, kOutlinePageRole, e.page);
        item->setData(0, kOutlineTopRole, e.y);
        if (static_cast<int>(open.size()) == e.level) open.push_back(item);
    }
    if (!report->outline.empty()) outline_->expandAll();
}

QSizeF ReportPreview::Viewport() const {
    QSize s = scroll_->viewport()->size();
    if (!isVisible() && s.width() < 200) s = QSize(1000, 700); // before the first show: a typical screen
    return QSizeF(s);
}

double ReportPreview::CurrentScale() const { return model_.Scale(Viewport()); }

int ReportPreview::PageTop(int page) const {
    if (page < 0 || page >= static_cast<int>(tops_.size())) return 0;
    return tops_[static_cast<size_t>(page)];
}

void ReportPreview::Relayout() {
    scale_ = CurrentScale();
    tops_.clear();
    double y = kGap, widest = 0;
    for (int p = 0; p < model_.PageCount(); ++p) {
        tops_.push_back(static_cast<int>(std::lround(y)));
        const QSizeF s = model_.PageSize(p) * scale_;
        y += std::ceil(s.height()) + kGap;
        widest = std::max(widest, s.width());
    }
    const int w = static_cast<int>(std::ceil(widest)) + 2 * kGap;
    pages_->resize(std::max(w, scroll_->viewport()->width()), static_cast<int>(std::ceil(y)));
    pages_->update();
}

void ReportPreview::Refresh() {
    const int count = model_.PageCount();
    pageEntry_->setText(count ? QString::number(model_.CurrentPage() + 1) : QString());
    pageTotal_->setText(QStringLiteral(" de %1 ").arg(count));
    firstAction_->setEnabled(model_.CanGoBack());
    priorAction_->setEnabled(model_.CanGoBack());
    nextAction_->setEnabled(model_.CanGoForward());
    lastAction_->setEnabled(model_.CanGoForward());
    if (!zoomBox_->lineEdit()->hasFocus()) {
        switch (model_.ZoomMode()) {
        case PreviewZoomMode::PageWidth: zoomBox_->setCurrentIndex(0); break;
        case PreviewZoomMode::WholePage: zoomBox_->setCurrentIndex(1); break;
        case PreviewZoomMode::Percent:
            zoomBox_->setEditText(QStringLiteral("%1 %").arg(std::round(model_.Percent() * 10) / 10));
            break;
        }
    }
    if (model_.FindText().isEmpty()) findCount_->clear();
    else if (model_.Hits().empty()) findCount_->setText(QStringLiteral(" Não encontrado "));
    else findCount_->setText(QStringLiteral(" %1 de %2 ").arg(model_.CurrentHit() + 1).arg(model_.Hits().size()));
    pages_->update();
}

void ReportPreview::ShowPage(int page) {
    model_.GoTo(page);
    scrolling_ = true;
    scroll_->verticalScrollBar()->setValue(PageTop(model_.CurrentPage()) - kGap);
    scrolling_ = false;
    Refresh();
}

int ReportPreview::PageAtTop() const {
    // The page that fills the upper part of the view is the one being read.
    const int probe = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height() / 3;
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), probe);
    return std::max(0, static_cast<int>(it - tops_.begin()) - 1);
}

void ReportPreview::OnScrolled() {
    if (scrolling_) return;
    if (model_.GoTo(PageAtTop())) Refresh();
}

void ReportPreview::ShowZoom(PreviewZoomMode mode, double percent) {
    const int page = model_.CurrentPage();
    const double within = (scroll_->verticalScrollBar()->value() - PageTop(page)) / std::max(0.01, scale_);
    if (mode == PreviewZoomMode::Percent) model_.SetPercent(percent);
    else model_.SetZoomMode(mode);
    Relayout();
    // The same place of the same page stays at the top of the view.
    scrolling_ = true;
    scroll_->verticalScrollBar()->setValue(PageTop(page) + static_cast<int>(within * scale_));
    scrolling_ = false;
    Refresh();
}

void ReportPreview::ZoomIn() {
    model_.ZoomIn(Viewport());
    ShowZoom(PreviewZoomMode::Percent, model_.Percent());
}

void ReportPreview::ZoomOut() {
    model_.ZoomOut(Viewport());
    ShowZoom(PreviewZoomMode::Percent, model_.Percent());
}

void ReportPreview::FindText(const QString& text) {
    if (findEntry_->text() != text) findEntry_->setText(text);
    model_.Find(text);
    if (model_.CurrentHit() >= 0) ShowPage(model_.CurrentPage());
    Refresh();
}

void ReportPreview::FindNext() {
    if (model_.FindText() != findEntry_->text()) return FindText(findEntry_->text());
    if (model_.FindNext()) ShowPage(model_.CurrentPage());
    Refresh();
}

void ReportPreview::FindPrevious() {
    if (model_.FindText() != findEntry_->text()) return FindText(findEntry_->text());
    if (model_.FindPrevious()) ShowPage(model_.CurrentPage());
    Refresh();
}

void ReportPreview::ShowOutline(bool shown) {
    outline_->setVisible(shown);
    if (outlineAction_->isChecked() != shown) outlineAction_->setChecked(shown);
    if (model_.ZoomMode() != PreviewZoomMode::Percent) ShowZoom(model_.ZoomMode());
}

QImage ReportPreview::PageImage(int page) {
    const double dpr = pages_->devicePixelRatioF();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->page == page && it->scale == scale_ && it->dpr == dpr) {
            cache_.splice(cache_.begin(), cache_, it); // most recently drawn first
            return cache_.front().image;
        }
    }
    if (page < 0 || page >= model_.PageCount()) return {};
    cache_.push_front({page, scale_, dpr, RenderPageImage(model_.Report()->pages[static_cast<size_t>(page)], scale_, dpr)});
    ++renderCount_;
    while (cache_.size() > kKeptPages) cache_.pop_back();
    return cache_.front().image;
}

void ReportPreview::ApplyPageSetup(const ReportPageSetup& setup) {
    engine_.SetPageSetup(setup);
    if (!engine_.PrepareReport()) return;
    cache_.clear();
    model_.SetReport(&engine_.Prepared());
    FillOutline();
    Relayout();
    ShowPage(model_.CurrentPage());
}

void ReportPreview::PageSetupDialog() {
    const ReportPageSetup now = engine_.PageSetup();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Configurar página"));
    auto* form = new QFormLayout(&dialog);
    auto* paper = new QComboBox(&dialog);
    for (const Paper& p : kPapers) paper->addItem(QString::fromUtf8(p.name));
    paper->addItem(QStringLiteral("Personalizado"));
    auto* width = new QDoubleSpinBox(&dialog);
    auto* height = new QDoubleSpinBox(&dialog);
    for (QDoubleSpinBox* b : {width, height}) b->setRange(50, 2000), b->setSuffix(QStringLiteral(" mm")), b->setDecimals(1);
    const double shortSide = std::min(now.paperWidth, now.paperHeight), longSide = std::max(now.paperWidth, now.paperHeight);
    width->setValue(shortSide);
    height->setValue(longSide);
    paper->setCurrentIndex(paper->count() - 1);
    for (int i = 0; i < static_cast<int>(std::size(kPapers)); ++i)
        if (std::abs(kPapers[i].width - shortSide) < 0.5 && std::abs(kPapers[i].height - longSide) < 0.5) {
            paper->setCurrentIndex(i);
            break;
        }
    connect(paper, &QComboBox::currentIndexChanged, &dialog, [=](int i) {
        if (i < 0 || i >= static_cast<int>(std::size(kPapers))) return;
        const QSignalBlocker quietWidth(width), quietHeight(height);
        width->setValue(kPapers[i].width);
        height->setValue(kPapers[i].height);
    });
    // A size typed in that is no paper of the list is "Personalizado".
    for (QDoubleSpinBox* box : {width, height})
        connect(box, &QDoubleSpinBox::valueChanged, &dialog, [=] {
            const int i = paper->currentIndex();
            if (i < 0 || i >= static_cast<int>(std::size(kPapers))) return;
            const double a = std::min(width->value(), height->value()), b = std::max(width->value(), height->value());
            if (std::abs(kPapers[i].width - a) > 0.05 || std::abs(kPapers[i].height - b) > 0.05) {
                const QSignalBlocker quiet(paper);
                paper->setCurrentIndex(paper->count() - 1);
            }
        });
    auto* portrait = new QRadioButton(QStringLiteral("Retrato"), &dialog);
    auto* landscape = new QRadioButton(QStringLiteral("Paisagem"), &dialog);
    (now.Landscape() ? landscape : portrait)->setChecked(true);
    auto* orientation = new QWidget(&dialog);
    auto* orientationRow = new QHBoxLayout(orientation);
    orientationRow->setContentsMargins(0, 0, 0, 0);
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    QDoubleSpinBox* margins[4];
    const double values[4] = {now.leftMargin, now.topMargin, now.rightMargin, now.bottomMargin};
    for (int i = 0; i < 4; ++i) {
        margins[i] = new QDoubleSpinBox(&dialog);
        margins[i]->setRange(0, 100);
        margins[i]->setDecimals(1);
        margins[i]->setSuffix(QStringLiteral(" mm"));
        margins[i]->setValue(values[i]);
    }
    form->addRow(QStringLiteral("Papel"), paper);
    form->addRow(QStringLiteral("Largura"), width);
    form->addRow(QStringLiteral("Altura"), height);
    form->addRow(QStringLiteral("Orientação"), orientation);
    form->addRow(QStringLiteral("Margem esquerda"), margins[0]);
    form->addRow(QStringLiteral("Margem superior"), margins[1]);
    form->addRow(QStringLiteral("Margem direita"), margins[2]);
    form->addRow(QStringLiteral("Margem inferior"), margins[3]);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    ReportPageSetup setup;
    const double a = std::min(width->value(), height->value()), b = std::max(width->value(), height->value());
    setup.paperWidth = landscape->isChecked() ? b : a;
    setup.paperHeight = landscape->isChecked() ? a : b;
    setup.leftMargin = margins[0]->value();
    setup.topMargin = margins[1]->value();
    setup.rightMargin = margins[2]->value();
    setup.bottomMargin = margins[3]->value();
    ApplyPageSetup(setup);
}

bool ReportPreview::Print() {
    if (model_.PageCount() == 0) return false; // nothing to print: no dialog with an empty page range
    try {
        return PrintPreparedReport(*model_.Report(), ReportPrintJob{engine_.printerName, title_, true}, this,
                                   printDialogHook_);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
        return false;
    }
}

bool ReportPreview::Export(ReportExportFormat format, const QString& path) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ExportReport(*model_.Report(), format, path, title_);
    QApplication::restoreOverrideCursor();
    if (!ok) QMessageBox::critical(this, windowTitle(), QStringLiteral("Erro ao gravar o arquivo %1 !!!").arg(path));
    return ok;
}

void ReportPreview::ExportDialog(ReportExportFormat format) {
    const QString suffix = ReportExportSuffix(format);
    QString name = title_.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    if (name.isEmpty()) name = QStringLiteral("relatorio");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar"), name + u'.' + suffix,
                                                      QStringLiteral("*.%1").arg(suffix));
    if (!path.isEmpty()) Export(format, path);
}

bool ReportPreview::PrintDotMatrix() {
    try {
        const QByteArray data = ReportAsDotMatrix(*model_.Report());
        RAWPrinting spooler;
        spooler.OpenRAWPrinter(Utf8ToCp1252(engine_.printerName.toStdString()));
        spooler.StartRAWDocument(title_.toStdString());
        spooler.WriteDocumentData(std::string_view(data.constData(), static_cast<size_t>(data.size())));
        spooler.EndRAWDocument();
        spooler.CloseRAWPrinter();
        return true;
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
        return false;
    }
}

void ReportPreview::keyPressEvent(QKeyEvent* event) {
    const bool typing = qobject_cast<QLineEdit*>(focusWidget()) != nullptr ||
                        (focusWidget() && focusWidget()->inherits("QComboBox"));
    switch (event->key()) {
    case Qt::Key_PageDown: ShowPage(model_.CurrentPage() + 1); return;
    case Qt::Key_PageUp: ShowPage(model_.CurrentPage() - 1); return;
    case Qt::Key_Home:
        if (typing) break;
        ShowPage(0);
        return;
    case Qt::Key_End:
        if (typing) break;
        ShowPage(model_.PageCount() - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // Enter belongs to the entries, never closes the preview
    default: break;
    }
    QDialog::keyPressEvent(event);
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) { // the scroll area would move by a screenful; here they turn pages
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End: keyPressEvent(key); return true;
        default: break;
        }
    }
    if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() > 0) ZoomIn();
        else if (wheel->angleDelta().y() < 0) ZoomOut();
        return true;
    }
    if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
        if (model_.ZoomMode() != PreviewZoomMode::Percent) ShowZoom(model_.ZoomMode());
        else Relayout(); // the pages stay centred
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Relayout();
    ShowPage(model_.CurrentPage());
}

} // namespace vaz
