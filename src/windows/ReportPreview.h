// The report preview: the prepared pages in a modal, maximised window with its tool bar and outline.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <list>
#include <memory>

#include "report/ReportExport.h"
#include "report/ReportPreviewModel.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;

namespace vaz {

class ReportEngine;
class PreviewPages;

// Closing it (its close box or Esc) ends the command that opened it. While it is open the
// records that arrive wait in their queue: it runs inside the handling of one record.
//
// The window is thin: page, zoom and find state live in ReportPreviewModel. It prints through
// the print dialog, exports, and prepares the report again after a page set-up.
class ReportPreview : public QDialog {
public:
    ReportPreview(ReportEngine& engine, const QString& title, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int PageCount() const { return model_.PageCount(); }
    ReportPreviewModel& Model() { return model_; }
    QScrollArea* Pages() const { return scroll_; }
    QTreeWidget* OutlineTree() const { return outline_; }
    QLineEdit* PageEntry() const { return pageEntry_; }
    QLineEdit* FindEntry() const { return findEntry_; }
    QComboBox* ZoomBox() const { return zoomBox_; }

    // What the buttons do, for the tests as well.
    void ShowPage(int page);              // from 0: scrolls the page's top into view
    void ShowZoom(PreviewZoomMode mode, double percent = 100);
    void ZoomIn();
    void ZoomOut();
    void FindText(const QString& text);
    void FindNext();
    void FindPrevious();
    void ShowOutline(bool shown);
    void ApplyPageSetup(const ReportPageSetup& setup); // prepares the report again
    // Printing through the print dialog (answered by the hook in tests).
    bool Print();
    void SetPrintDialogHook(std::function<bool(QDialog&)> hook) { printDialogHook_ = std::move(hook); }
    // Exports to `path`; false, with a message box, when the file cannot be written.
    bool Export(ReportExportFormat format, const QString& path);
    // The dot-matrix text on the report's printer, as a raw document.
    bool PrintDotMatrix();

    // The page the view's top shows (from 0), and where a page starts in the view.
    int PageAtTop() const;
    int PageTop(int page) const;
    // A page as the view draws it now (lazily rendered, kept while it stays near the view).
    QImage PageImage(int page);
    int RenderedPages() const { return renderCount_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class PreviewPages;
    void BuildToolBar(QWidget* bar);
    void FillOutline();
    void Relayout();           // the pages' places at the current zoom
    void Refresh();            // page entry, buttons, highlights
    void OnScrolled();
    void PageSetupDialog();
    void ExportDialog(ReportExportFormat format);
    QSizeF Viewport() const;
    double CurrentScale() const;

    ReportEngine& engine_;
    QString title_;
    ReportPreviewModel model_;
    QScrollArea* scroll_ = nullptr;
    PreviewPages* pages_ = nullptr;
    QSplitter* split_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QLineEdit* pageEntry_ = nullptr;
    QLabel* pageTotal_ = nullptr;
    QLineEdit* findEntry_ = nullptr;
    QLabel* findCount_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QAction* outlineAction_ = nullptr;
    QAction* firstAction_ = nullptr;
    QAction* priorAction_ = nullptr;
    QAction* nextAction_ = nullptr;
    QAction* lastAction_ = nullptr;
    std::vector<int> tops_;    // each page's top in the view, in screen pixels
    double scale_ = 1;         // the zoom the places were computed for
    bool scrolling_ = false;   // the view is being moved by the program
    std::function<bool(QDialog&)> printDialogHook_;

    // Rendered pages: a few kept, the least recently drawn dropped first.
    struct Rendered {
        int page;
        double scale, dpr;
        QImage image;
    };
    std::list<Rendered> cache_;
    int renderCount_ = 0;
};

} // namespace vaz
