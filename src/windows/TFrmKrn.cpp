// The main window: components, start-up settings, menu handlers and the close rule.
#include "windows/TFrmKrn.h"

#include <cstdlib>

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>

#include "base/Cp1252.h"
#include "base/ProgramName.h"
#include "fields/ScreenCopy.h"
#include "windows/TFrmGrid.h"
#include "station/FindFileIgnoringCase.h"
#include "station/ProfileFile.h"
#include "screen/CellGeometry.h"
#include "screen/RecordDispatcher.h"
#include "screen/ScreenScale.h"
#include "services/PrintJobs.h"
#include "windows/QtKeyboardSeat.h"
#include "windows/QtReportSeat.h"
#include "windows/ScreenKeys.h"
#include "windows/ReportOutput.h"
#include "windows/TFrmHelp.h"
#include "windows/TFrmPar.h"
#include "windows/TFrmSobre.h"
#include "windows/TScreenView.h"

namespace vaz {
namespace {

const char* const kTerminalPanel = "Term:      Imp:   ";
constexpr int kWindowWidth = 658;
constexpr int kWindowHeight = 464;
constexpr int kFontPixels = 11;
constexpr QRgb kMessageColour = qRgb(255, 255, 193);

// The logo's size comes from the profile; a scaled picture costs width x height x 4 bytes, so a
// mistyped size must not ask for gigabytes.
constexpr int kMaxLogoSide = 4096;

QString Qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct PanelLayout {
    int width;
    Qt::Alignment alignment;
};
constexpr PanelLayout kPanels[4] = {
    {60, Qt::AlignLeft}, {30, Qt::AlignHCenter}, {405, Qt::AlignHCenter}, {68, Qt::AlignLeft}};

void Paint(QWidget& w, QRgb colour) {
    QPalette p = w.palette();
    p.setColor(QPalette::Window, QColor(colour));
    w.setPalette(p);
    w.setAutoFillBackground(true);
}

} // namespace

TFrmKrn::TFrmKrn(std::string exeDir, FrontEnd* boxSink, TerminalOptions options, QWidget* parent)
    : QMainWindow(parent), state_(std::make_unique<TerminalState>()) {
    setObjectName(QStringLiteral("FrmKrn"));
    setWindowTitle(Qs(kMainCaption));
    QFont windowFont = font();
    windowFont.setPixelSize(kFontPixels);
    setFont(windowFont);
    BuildMenu();
    BuildScreenArea();
    BuildStatusBar();
    front_ = std::make_unique<QtFrontEnd>(FrontEndWidgets{this, panels_, view_});
    front_->SetBoxSink(boxSink);
    resize(kWindowWidth, kWindowHeight);
    CentreOnScreen();
    FormCreate(std::move(exeDir));
    if (options.trace.path.empty())
        options.trace = ReadTraceOptions(ProfileFile(state_->startup.ExeDir + kProfileName), state_->startup.ExeDir,
                                         std::getenv("VAZAVOVU_TRACE"), std::getenv("VAZAVOVU_TRACE_FULL"));
    options.fieldControls = view_; // the input fields lie over the screen's cells
    keyboardSeat_ = std::make_unique<QtKeyboardSeat>(*ed_tx_, [this] { return FrmHelp(); });
    options.keyboard = keyboardSeat_.get();
    reportSeat_ = std::make_unique<QtReportSeat>(ReportSeatParts{
        *this, *pn_msg_, *front_, [this]() -> RAWPrinting& { return terminal_->Printer(); },
        [this] { return state_->link.PrinterOpen; }});
    options.reports = reportSeat_.get();
    gridWindows_ = std::make_unique<QtGridWindowFactory>(nullptr); // centred on the desktop, not on us
    options.gridWindows = gridWindows_.get();
    options.transferPanel = this;
    // The engine asks for the host's variables while it prepares a report, after the core exists.
    reportOutput_ = std::make_unique<ReportOutput>(
        state_->reports,
        [this](std::string_view name) { return terminal_->FormattedReports().Import().frxReportGetValue(name); },
        this);
    options.reportMaker = reportOutput_.get();
    options.messagePanel = this;
    terminal_ = std::make_unique<Terminal>(*state_, *front_, *this, *this, std::move(options));
    terminal_->Dispatcher().SetHelpSink(this);
    BuildTimers();
    qApp->installEventFilter(this);
}

// The core goes first: its connection stops the receive thread before the window's parts go.
TFrmKrn::~TFrmKrn() {
    for (QTimer* t : timers_) t->stop();
    terminal_.reset();
}

void TFrmKrn::BuildTimers() {
    const TimerId ids[3] = {TimerId::Timer1, TimerId::Timer_con, TimerId::Timer_descon};
    for (TimerId id : ids) {
        auto* timer = new QTimer(this);
        timer->setObjectName(id == TimerId::Timer1 ? "Timer1" : id == TimerId::Timer_con ? "Timer_con" : "Timer_descon");
        connect(timer, &QTimer::timeout, this, [this, id] { RunGuarded(*front_, [&] { terminal_->OnTimer(id); }); });
        timers_[static_cast<int>(id)] = timer;
    }
}

void TFrmKrn::StartTimer(TimerId id, std::chrono::milliseconds interval) {
    timers_[static_cast<int>(id)]->start(interval);
}

void TFrmKrn::StopTimer(TimerId id) {
    timers_[static_cast<int>(id)]->stop();
}

std::string TFrmKrn::DefaultExeDir() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
}

void TFrmKrn::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The items are commands in the bar itself, not drop-down menus.
    auto add = [&](const char* name, const char* text, void (TFrmKrn::*handler)()) {
        QAction* action = bar->addAction(Qs(text));
        action->setObjectName(Qs(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Conexao_ = add("Conexao", "Conexão", &TFrmKrn::ConexaoClick);
    Parametros_ = add("Parametros", "Parâmetros", &TFrmKrn::ParametrosClick);
    Printscreen_ = add("Printscreen", "PrintScreen", &TFrmKrn::PrintscreenClick);
    Sair_ = add("Sair", "Sair", &TFrmKrn::SairClick);
    Ajuda_ = add("Ajuda", "Ajuda", &TFrmKrn::AjudaClick);
    Printscreen_->setEnabled(false);
}

void TFrmKrn::BuildScreenArea() {
    view_ = new TScreenView(*state_, this);
    view_->setObjectName(QStringLiteral("Screen"));
    setCentralWidget(view_);
    connect(view_, &TScreenView::GridChanged, this, &TFrmKrn::PlaceOverScreen);

    Image1_ = new QLabel(view_);
    Image1_->setObjectName(QStringLiteral("Image1"));
    Image1_->setAlignment(Qt::AlignCenter);
    Image1_->setScaledContents(true);

    // Shown only while a transmission takes the focus off the fields. It is small and lies in
    // the margin beside the cells, so that a box shown meanwhile (a failed send) leaves the
    // whole screen visible behind it.
    ed_tx_ = new QLineEdit(view_);
    ed_tx_->setObjectName(QStringLiteral("ed_tx"));
    ed_tx_->hide();

    BuildMessagePanels();
}

void TFrmKrn::BuildMessagePanels() {
    QFont messageFont = font();
    messageFont.setPixelSize(13);

    pn_msg_ = new QLabel(Qs("Mensagem"), view_);
    pn_msg_->setObjectName(QStringLiteral("pn_msg"));
    pn_msg_->setAlignment(Qt::AlignCenter);
    pn_msg_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pn_msg_->setFont(messageFont);
    TrackOverScreen(pn_msg_, QRect(137, 299, 366, 28), 13);
    Paint(*pn_msg_, kMessageColour);
    pn_msg_->hide();

    Panel3_ = new QFrame(view_);
    Panel3_->setObjectName(QStringLiteral("Panel3"));
    TrackOverScreen(Panel3_, QRect(136, 202, 366, 77));
    Panel3_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Paint(*Panel3_, kMessageColour);
    Panel3_->hide();

    lb_msg_txrx_ = new QLabel(Panel3_);
    lb_msg_txrx_->setObjectName(QStringLiteral("lb_msg_txrx"));
    lb_msg_txrx_->setAlignment(Qt::AlignCenter);
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(13);
    bold.setBold(true);
    lb_msg_txrx_->setFont(bold);
    TrackOverScreen(lb_msg_txrx_, QRect(8, 6, 350, 16), 13);
    QPalette navy = lb_msg_txrx_->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lb_msg_txrx_->setPalette(navy);

    Gauge1_ = new QProgressBar(Panel3_);
    Gauge1_->setObjectName(QStringLiteral("Gauge1"));
    TrackOverScreen(Gauge1_, QRect(8, 25, 350, 18));
    Gauge1_->setRange(0, 100);
    Gauge1_->setValue(0);
    Gauge1_->setTextVisible(false);
    // Its colours come with the first transfer shown (ShowTransfer): a style sheet is costly to
    // set up, and the panel is hidden until then.

    bt_cancela_ = new QPushButton(Qs("&Cancela"), Panel3_);
    bt_cancela_->setObjectName(QStringLiteral("bt_cancela"));
    TrackOverScreen(bt_cancela_, QRect(145, 47, 75, 25), kFontPixels);
    PlaceOverScreen(view_->Grid());
    connect(bt_cancela_, &QPushButton::clicked, this, &TFrmKrn::bt_cancelaClick);
}

void TFrmKrn::TrackOverScreen(QWidget* widget, QRect base, int fontPixels) {
    for (OverScreen& o : overScreen_)
        if (o.widget == widget) {
            o.base = base;
            o.fontPixels = fontPixels;
            return;
        }
    overScreen_.push_back({widget, base, fontPixels});
}

// The places are those of the base grid grown as the cells grew; a child of a panel grows with
// its panel. ed_tx keeps its size beside the cells.
void TFrmKrn::PlaceOverScreen(const CellGrid& grid) {
    for (const OverScreen& o : overScreen_) {
        const PixelRect r = grid.Scale({o.base.x(), o.base.y(), o.base.width(), o.base.height()});
        o.widget->setGeometry(r.x, r.y, std::min(r.width, kMaxLogoSide), std::min(r.height, kMaxLogoSide));
        if (o.fontPixels > 0) {
            QFont f = o.widget->font();
            f.setPixelSize(o.fontPixels * grid.cellWidth / kCellWidth);
            o.widget->setFont(f);
        }
    }
    ed_tx_->setGeometry(grid.Width() + 4, grid.top, 6, 21);
}

// The window of the base size with room for the zoom's larger cells, no larger than the screen.
QSize TFrmKrn::WindowSizeFor(int zoom) const {
    const CellGrid grid = GridForZoom(zoom, devicePixelRatioF());
    // The base window has room for the base cells at any pixel ratio (their top may be lower).
    if (grid.cellWidth == kCellWidth) return QSize(kWindowWidth, kWindowHeight);
    QSize size(kWindowWidth + grid.Width() - kGridWidth, kWindowHeight + grid.Bottom() - kGridBottom);
    if (const QScreen* s = screen()) {
        const QSize frame = frameGeometry().size() - geometry().size();
        size = size.boundedTo(s->availableGeometry().size() - frame);
    }
    return size.expandedTo(QSize(kWindowWidth, kWindowHeight));
}

void TFrmKrn::SetZoom(int percent) {
    const int zoom = ClampZoom(percent);
    const bool changed = zoom != zoom_;
    zoom_ = zoom;
    if (isMaximized() || isFullScreen()) showNormal();
    resize(WindowSizeFor(zoom_));
    if (changed) RememberZoom();
}

// Written at once: the zoom is the user's choice as much as the parameters are.
void TFrmKrn::RememberZoom() {
    try {
        ProfileFile ini(state_->startup.ExeDir + kProfileName);
        ini.WriteInteger(kSection, SettingKey::Zoom, zoom_);
        ini.Flush();
    } catch (const std::exception& e) {
        front_->ShowBox(BoxKind::Error, e.what());
    }
}

void TFrmKrn::CopySelection() {
    const std::string text =
        CopiedText(state_->screen, state_->fields, terminal_->Fields(), *view_->Selection());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromStdString(text));
    if (clipboard->supportsSelection()) clipboard->setText(QString::fromStdString(text), QClipboard::Selection);
}

bool TFrmKrn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    const ScreenKey key = ScreenKeyOf(*static_cast<QKeyEvent*>(event));
    const bool press = type == QEvent::KeyPress;
    switch (key) {
    case ScreenKey::ZoomIn:
        if (press) SetZoom(ZoomIn(zoom_, devicePixelRatioF(), view_->Grid().cellWidth));
        return true;
    case ScreenKey::ZoomOut:
        if (press) SetZoom(ZoomOut(zoom_, devicePixelRatioF(), view_->Grid().cellWidth));
        return true;
    case ScreenKey::ZoomReset:
        if (press) SetZoom(kZoomDefault);
        return true;
    case ScreenKey::Copy:
        // The screen's selection, when there is one; otherwise the field's own (TKrnEdit).
        if (!view_->Selection() || !state_->link.LinkUp) return false;
        if (press) CopySelection();
        return true;
    default: return false;
    }
}

void TFrmKrn::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(kPanels[i].alignment | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The last panel reaches the right edge, as a native status bar's does.
        const bool last = i == 3;
        // A panel of fixed size takes a new text without asking the status bar to lay itself out
        // and repaint whole again (the activity panel changes with every record).
        if (last)
            label->setMinimumWidth(kPanels[i].width);
        else
            label->setFixedSize(kPanels[i].width, label->sizeHint().height());
        bar->addWidget(label, last ? 1 : 0);
        panels_[i] = label;
    }
}

void TFrmKrn::CentreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Reads the start-up settings and puts the window in its idle look, in the order the client has
// always done it: a logo that fails to load is reported and every later step still runs.
void TFrmKrn::FormCreate(std::string exeDir) {
    StartupState& startup = state_->startup;
    if (exeDir.empty() || exeDir.back() != '/') exeDir += '/';
    startup.ExeDir = std::move(exeDir);

    const StartupSettings settings = ReadStartupSettings(ProfileFile(startup.ExeDir + kProfileName));
    if (const auto colour = ColourForIndex(settings.CorTela)) startup.ScreenColour = *colour;
    zoom_ = ClampZoom(settings.Zoom);
    if (zoom_ != kZoomDefault) {
        resize(WindowSizeFor(zoom_));
        CentreOnScreen();
    }

    SetBackground(startup.ScreenColour);
    LoadLogo(settings);
    SetConexaoCaption("Conecta");

    front_->SetStatusPanel(StatusPanel::Version, std::string("Ver: ") + kVersion);
    front_->SetStatusPanel(StatusPanel::Activity, "");
    front_->SetStatusPanel(StatusPanel::Numbers, kTerminalPanel);
    front_->SetStatusPanel(StatusPanel::Help, "");

    startup.AutoLogin = 0;
    state_->dispatch.LoginAnswered = 0;
    // The buffers, RecordState, ProgramNumber, PrintDocOpen and CloseAllowed start at zero with
    // the state object itself.
}

void TFrmKrn::LoadLogo(const StartupSettings& s) {
    ApplyLogo(s.LogoBmp, s.LogoLinha, s.LogoColuna, s.LogoAltura, s.LogoLargura);
}

void TFrmKrn::ApplyLogo(const std::string& file, int top, int left, int height, int width) {
    TrackOverScreen(Image1_, QRect(left, top, std::clamp(width, 0, kMaxLogoSide), std::clamp(height, 0, kMaxLogoSide)));
    PlaceOverScreen(view_->Grid());

    // The name is taken as written: a relative name is relative to the current directory. The
    // parameters dialog writes it in upper case, so letter case must not decide whether it loads.
    const std::string utf8 = Cp1252ToUtf8(file);
    const QString name = QString::fromStdString(utf8);
    QImageReader reader(
        QFile::decodeName(QByteArray::fromStdString(FindFileIgnoringCase("", utf8).value_or(utf8))));
    const QImage image = reader.read();
    if (image.isNull()) {
        const QString text =
            Qs("Não foi possível carregar a imagem \"%1\"\r%2").arg(name, reader.errorString());
        Image1_->clear();
        front_->ShowBox(BoxKind::Error, text.toStdString());
        return;
    }
    Image1_->setPixmap(QPixmap::fromImage(image));
}

QAction* TFrmKrn::Action(MenuItem item) const {
    switch (item) {
    case MenuItem::Conexao:
        return Conexao_;
    case MenuItem::Parametros:
        return Parametros_;
    case MenuItem::Printscreen:
        return Printscreen_;
    case MenuItem::Sair:
        return Sair_;
    case MenuItem::Ajuda:
        return Ajuda_;
    }
    return nullptr;
}

void TFrmKrn::SetMenuEnabled(MenuItem item, bool enabled) {
    if (QAction* action = Action(item)) action->setEnabled(enabled);
}

void TFrmKrn::SetConexaoCaption(const std::string& caption) {
    Conexao_->setText(QString::fromStdString(caption));
}

void TFrmKrn::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TFrmKrn::SetBackground(uint32_t rgb) {
    view_->SetBackground(rgb);
}

uint32_t TFrmKrn::Background() const {
    return view_->Background();
}

void TFrmKrn::SetLogoVisible(bool visible) {
    Image1_->setVisible(visible);
}

void TFrmKrn::HideMessagePanel() {
    pn_msg_->hide();
}

TFrmHelp* TFrmKrn::FrmHelp() {
    if (help_ == nullptr && ownsHelp_) {
        ownHelp_ = std::make_unique<TFrmHelp>();
        help_ = ownHelp_.get();
    }
    return help_;
}

// A help window not made yet has no text to clear.
void TFrmKrn::ClearHelp() {
    if (help_ != nullptr) help_->mm_help()->clear();
}

void TFrmKrn::AppendHelpLine(const std::string& line) {
    if (TFrmHelp* help = FrmHelp()) help->mm_help()->appendPlainText(QString::fromStdString(Cp1252ToUtf8(line)));
}

void TFrmKrn::CloseMainWindow() {
    close();
}

bool TFrmKrn::Conecta() {
    return terminal_->Conecta();
}

void TFrmKrn::Desconecta() {
    terminal_->Desconecta();
}

bool TFrmKrn::ConnectAsAutoLogin() {
    state_->startup.AutoLogin = 1;
    return terminal_->Conecta();
}

void TFrmKrn::ConexaoClick() {
    // The same item connects and disconnects.
    terminal_->ConexaoClick();
}

void TFrmKrn::ParametrosClick() {
    if (par_ == nullptr) par_ = new TFrmPar(*this);
    par_->show();
    par_->raise();
    par_->activateWindow();
}

void TFrmKrn::PrintscreenClick() {
    RunGuarded(*front_, [this] { terminal_->Jobs().PrintscreenClick(); });
}

void TFrmKrn::SairClick() {
    Desconecta();
    state_->startup.CloseAllowed = 1;
    close();
}

void TFrmKrn::AjudaClick() {
    if (sobre_ == nullptr) sobre_ = new TFrmSobre(this);
    sobre_->show();
    sobre_->raise();
    sobre_->activateWindow();
}

void TFrmKrn::bt_cancelaClick() {
    terminal_->CancelTransfer();
}

void TFrmKrn::ShowTransfer(const std::string& message) {
    if (Gauge1_->styleSheet().isEmpty())
        Gauge1_->setStyleSheet(QStringLiteral("QProgressBar { background: rgb(0, 128, 128); border: 1px solid gray; }"
                                              "QProgressBar::chunk { background: rgb(0, 0, 255); }"));
    lb_msg_txrx_->setText(QString::fromStdString(message));
    Panel3_->show();
    Panel3_->raise();
    Panel3_->repaint();
}

void TFrmKrn::SetGauge(uint64_t value, uint64_t maximum) {
    // The bar counts in int: large files are shown in steps of a power of two.
    int shift = 0;
    while ((maximum >> shift) > static_cast<uint64_t>(std::numeric_limits<int>::max())) ++shift;
    const uint64_t shown = std::min(value, maximum);
    Gauge1_->setRange(0, static_cast<int>(maximum >> shift));
    Gauge1_->setValue(static_cast<int>(shown >> shift));
}

void TFrmKrn::HideTransfer() {
    Panel3_->hide();
}

void TFrmKrn::ShowMessage(const std::string& text) {
    pn_msg_->setText(QString::fromStdString(text));
    pn_msg_->show();
    pn_msg_->raise();
    pn_msg_->repaint();
}

void TFrmKrn::HideMessage() {
    pn_msg_->hide();
}

// FormClose: the close box and the system's close command are refused until Sair (or the
// disconnect reset in AutoLogin mode) has allowed closing.
void TFrmKrn::closeEvent(QCloseEvent* event) {
    if (state_->startup.CloseAllowed == 0) {
        event->ignore();
        return;
    }
    Desconecta();
    // A key handler waiting for the help window must not keep the program alive.
    if (help_ != nullptr) help_->close();
    event->accept();
}

} // namespace vaz
