// The text report viewer: one report's pages, raw print, save and close.
#include "windows/TFrmRelato.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "base/FrontEnd.h"

namespace vaz {
namespace {

constexpr int kWidth = 650;
constexpr int kHeight = 472;
constexpr int kControlBarHeight = 30;
constexpr QRgb kMemoBackground = qRgb(255, 255, 193);

QString Qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QFont BoldButtonFont(const QWidget& w) {
    QFont f = w.font();
    f.setBold(true);
    return f;
}

} // namespace

TFrmRelato::TFrmRelato(QWidget* owner, std::string capturePath, FrontEnd& frontEnd, RAWPrinting& printer,
                       bool printerOpen)
    // A dialog-type window, so that it is transient for the main window (the X11 platform marks
    // only dialog-like windows so): the window manager keeps it above the main window, not above
    // other programs. It is not modal.
    : QMainWindow(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowCloseButtonHint),
      report_(std::move(capturePath), frontEnd, printer), frontEnd_(frontEnd), printerOpen_(printerOpen) {
    setObjectName(QStringLiteral("FrmRelato"));
    setWindowTitle(Qs("Tela de relatório"));
    setAttribute(Qt::WA_QuitOnClose, false);
    BuildMenu();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildControlBar();
    BuildMemo();
    resize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmRelato::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto add = [&](const char* name, const char* text, QKeySequence key, void (TFrmRelato::*handler)()) {
        QAction* action = bar->addAction(Qs(text));
        action->setObjectName(Qs(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Imprimir_ = add("Imprimir", "&Imprimir", QKeySequence(Qt::CTRL | Qt::Key_I), &TFrmRelato::ImprimirClick);
    Salvar_ = add("Salvar", "&Salvar", QKeySequence(Qt::CTRL | Qt::Key_S), &TFrmRelato::SalvarClick);
    Fechar_ = add("Fechar", "&Fechar", QKeySequence(Qt::CTRL | Qt::Key_F), &TFrmRelato::FecharClick);
}

void TFrmRelato::BuildControlBar() {
    auto* bar = new QWidget(centralWidget());
    bar->setObjectName(QStringLiteral("pn_control"));
    bar->setFixedHeight(kControlBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    auto* navigator = new QWidget(bar);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto* buttons = new QHBoxLayout(navigator);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    struct Button {
        const char* name;
        const char* tip;
        QStyle::StandardPixmap icon;
        void (TextReport::*move)();
    };
    const Button kButtons[4] = {
        {"First", "Primeira página", QStyle::SP_MediaSkipBackward, &TextReport::First},
        {"Prior", "Página anterior", QStyle::SP_MediaSeekBackward, &TextReport::Prior},
        {"Next", "Próxima página", QStyle::SP_MediaSeekForward, &TextReport::Next},
        {"Last", "Última página", QStyle::SP_MediaSkipForward, &TextReport::Last},
    };
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(navigator);
        b->setObjectName(Qs(kButtons[i].name));
        b->setToolTip(Qs(kButtons[i].tip));
        b->setIcon(style()->standardIcon(kButtons[i].icon));
        b->setFixedSize(40, 24);
        b->setFocusPolicy(Qt::NoFocus);
        const auto move = kButtons[i].move;
        connect(b, &QToolButton::clicked, this, [this, move] { Navigate(move); });
        buttons->addWidget(b);
        navigator_[i] = b;
    }
    row->addWidget(navigator);

    bt_zoom_ = new QPushButton(Qs("&ZOOM"), bar);
    bt_zoom_->setObjectName(QStringLiteral("bt_zoom"));
    bt_zoom_->setFont(BoldButtonFont(*bt_zoom_));
    bt_zoom_->setFocusPolicy(Qt::NoFocus);
    connect(bt_zoom_, &QPushButton::clicked, this, &TFrmRelato::bt_zoomClick);
    row->addWidget(bt_zoom_);

    bt_pagina_ = new QPushButton(bar);
    bt_pagina_->setObjectName(QStringLiteral("bt_pagina"));
    bt_pagina_->setFont(BoldButtonFont(*bt_pagina_));
    bt_pagina_->setFocusPolicy(Qt::NoFocus);
    bt_pagina_->setMinimumWidth(90);
    row->addWidget(bt_pagina_);
    row->addStretch(1);

    centralWidget()->layout()->addWidget(bar);
}

void TFrmRelato::BuildMemo() {
    auto* panel = new QWidget(centralWidget());
    panel->setObjectName(QStringLiteral("pn_relato"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    re_relato_ = new QPlainTextEdit(panel);
    re_relato_->setObjectName(QStringLiteral("re_relato"));
    re_relato_->setReadOnly(true);
    // Read-only, but the keyboard still scrolls and selects.
    re_relato_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    re_relato_->setLineWrapMode(QPlainTextEdit::NoWrap);
    re_relato_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    re_relato_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setBold(true);
    re_relato_->setFont(font);
    QPalette p = re_relato_->palette();
    p.setColor(QPalette::Base, QColor(kMemoBackground));
    p.setColor(QPalette::Text, Qt::black);
    re_relato_->setPalette(p);
    layout->addWidget(re_relato_);
    centralWidget()->layout()->addWidget(panel);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->setStretchFactor(panel, 1);
}

void TFrmRelato::FormShow() {
    Imprimir_->setEnabled(printerOpen_);
    RunGuarded(frontEnd_, [this] { report_.Load(); });
    ds_textoDataChange();
}

void TFrmRelato::Navigate(void (TextReport::*move)()) {
    (report_.*move)();
    ds_textoDataChange();
}

void TFrmRelato::ds_textoDataChange() {
    bt_pagina_->setText(QString::fromStdString(report_.Counter()));
    RunGuarded(frontEnd_, [this] { re_relato_->setPlainText(MemoText(report_.PageText())); });
    const size_t count = report_.PageCount();
    const bool atFirst = report_.Current() == 0;
    const bool atLast = count == 0 || report_.Current() + 1 == count;
    navigator_[0]->setEnabled(!atFirst);
    navigator_[1]->setEnabled(!atFirst);
    navigator_[2]->setEnabled(!atLast);
    navigator_[3]->setEnabled(!atLast);
}

QString TFrmRelato::MemoText(const std::string& page) {
    QString text = QString::fromStdString(Cp1252ToUtf8(page));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone carriage return (a printer's overstrike) would start a line of its own here.
    text.remove(QLatin1Char('\r'));
    return text;
}

std::optional<QString> TFrmRelato::AskSavePath(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(Qs("Arquivo texto (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QStringLiteral("relatorio"));
    // A file that is there is replaced without a further question, as the viewer always has.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

void TFrmRelato::ImprimirClick() {
    if (!Imprimir_->isEnabled()) return;
    RunGuarded(frontEnd_, [this] { report_.Imprimir(); });
}

void TFrmRelato::SalvarClick() {
    const std::optional<QString> path = chooseSavePath_ ? chooseSavePath_(this) : std::nullopt;
    if (!path) return;
    report_.Salvar(QFile::encodeName(*path).toStdString());
}

void TFrmRelato::FecharClick() {
    report_.Fechar();
    close();
}

void TFrmRelato::bt_zoomClick() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        showNormal();
    else
        showMaximized();
}

// FormCloseQuery, then FormClose: any request to close ends the focus pull; only Fechar closes.
void TFrmRelato::closeEvent(QCloseEvent* event) {
    report_.CloseQuery();
    if (!report_.CloseRequested()) {
        event->ignore();
        return;
    }
    event->accept();
    if (onFecha_) onFecha_(this);
}

} // namespace vaz
