// The text report viewer: one report's pages, raw print, save and close.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "services/TextReport.h"

class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace vaz {

class FrontEnd;
class RAWPrinting;

// A window of its own, transient for the main window (so it stays above it, and below the
// boxes the program raises over the main window), not modal: host records go on being handled
// while it is open. Its logic is TextReport's; this class only shows it.
class TFrmRelato : public QMainWindow {
    Q_OBJECT
public:
    using FechaHook = std::function<void(TFrmRelato*)>;
    // Asks where to save; nullopt when the user cancels. The window's own asks with a save dialog.
    using SavePathChooser = std::function<std::optional<QString>(QWidget* parent)>;

    // owner: the main window. printerOpen: whether the terminal's printer was opened at connect.
    TFrmRelato(QWidget* owner, std::string capturePath, FrontEnd& frontEnd, RAWPrinting& printer,
               bool printerOpen);

    // OnFecha: called once the viewer has closed through Fechar; the owner disposes of it.
    void SetOnFecha(FechaHook hook) { onFecha_ = std::move(hook); }
    void SetSavePathChooser(SavePathChooser chooser) { chooseSavePath_ = std::move(chooser); }

    // FormShow: loads the pages and shows the first one; then the window is shown, normal.
    void FormShow();

    TextReport& Report() { return report_; }
    QPlainTextEdit* re_relato() const { return re_relato_; }
    QPushButton* bt_pagina() const { return bt_pagina_; }
    QPushButton* bt_zoom() const { return bt_zoom_; }
    QAction* Imprimir() const { return Imprimir_; }
    QAction* Salvar() const { return Salvar_; }
    QAction* Fechar() const { return Fechar_; }
    QToolButton* NavigatorButton(int i) const { return navigator_[i]; } // first, prior, next, last

    // The page's text as the memo shows it: code page 1252 to Unicode, CR LF as one line break.
    static QString MemoText(const std::string& page);
    // The dialog the window asks with: filter "Arquivo texto (*.txt)", proposed name "relatorio".
    static std::optional<QString> AskSavePath(QWidget* parent);

public slots:
    void ImprimirClick();
    void SalvarClick();
    void FecharClick();
    void bt_zoomClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void BuildControlBar();
    void BuildMemo();
    void Navigate(void (TextReport::*move)());
    void ds_textoDataChange();

    TextReport report_;
    FrontEnd& frontEnd_;
    bool printerOpen_;
    FechaHook onFecha_;
    SavePathChooser chooseSavePath_ = &TFrmRelato::AskSavePath;

    QPlainTextEdit* re_relato_ = nullptr;
    QPushButton* bt_pagina_ = nullptr;
    QPushButton* bt_zoom_ = nullptr;
    QToolButton* navigator_[4] = {};
    QAction* Imprimir_ = nullptr;
    QAction* Salvar_ = nullptr;
    QAction* Fechar_ = nullptr;
};

} // namespace vaz
