// The main window: the host's screen, the menu, the status bar, and the owner of the terminal state.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "link/ConnectionView.h"
#include "screen/CellGeometry.h"
#include "terminal/Terminal.h"
#include "base/TimerService.h"
#include "station/Settings.h"
#include "terminal/TerminalState.h"
#include "screen/HelpSink.h"
#include "services/FormattedReport.h"
#include "services/TransferPanel.h"
#include "windows/QtFrontEnd.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vaz {

class QtGridWindowFactory;
class QtKeyboardSeat;
class QtReportSeat;
class ReportOutput;
class TFrmHelp;
class TFrmPar;
class TFrmSobre;
class TScreenView;

class TFrmKrn : public QMainWindow,
                public ConnectionView,
                public TimerService,
                public HelpSink,
                public TransferPanel,
                public MessagePanel {
    Q_OBJECT
public:
    // exeDir is the directory the profile "vazavovu.ini" is read from (with or without the
    // trailing '/'); boxSink, when given, receives every box instead of the screen.
    // options: the core's intervals and identity sources (tests shorten and inject them).
    explicit TFrmKrn(std::string exeDir = DefaultExeDir(), FrontEnd* boxSink = nullptr,
                     TerminalOptions options = {}, QWidget* parent = nullptr);
    ~TFrmKrn() override;

    // The directory of the program file, with the trailing '/'.
    static std::string DefaultExeDir();

    TerminalState& State() { return *state_; }
    QtFrontEnd& Front() { return *front_; }
    TScreenView* ScreenView() const { return view_; }
    Terminal& Core() { return *terminal_; }
    // The text reports' progress panel and viewers.
    QtReportSeat& Reports() { return *reportSeat_; }
    // The formatted reports' engine, printing and preview (command 6).
    ReportOutput& FormattedOutput() { return *reportOutput_; }

    // The help window: one the caller gives, or, after OwnHelpWindow(), one the main window makes
    // the first time the host's help text or ALT+H needs it (not with the window: its text box and
    // style sheet would hold up the first frame). FrmHelp() makes it then; nullptr without either.
    void SetHelpWindow(TFrmHelp* help) { help_ = help; }
    void OwnHelpWindow() { ownsHelp_ = true; }
    TFrmHelp* FrmHelp();
    // The parameters dialog and the about box, once first opened (they live as long as the window).
    TFrmPar* FrmPar() const { return par_; }
    TFrmSobre* FrmSobre() const { return sobre_; }

    // Places and sizes the logo and loads its picture (a code page 1252 name, relative to the
    // current directory, found without regard to letter case). A picture that cannot be loaded
    // is reported and leaves the logo empty.
    void ApplyLogo(const std::string& file, int top, int left, int height, int width);

    // The zoom in percent (the profile's Zoom): the window takes the size that holds the cells
    // of that zoom, as far as the screen allows, and the profile remembers it.
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);

    bool Conecta();
    void Desconecta();
    // The start-up connection with the command line's user and password (AutoLogin is 1). False
    // when it failed, which ends the program (the failure has been shown already).
    bool ConnectAsAutoLogin();

    // ConnectionView: what connecting and disconnecting change on the window.
    void SetMenuEnabled(MenuItem item, bool enabled) override;
    void SetConexaoCaption(const std::string& caption) override;
    void SetCaption(const std::string& caption) override;
    void SetBackground(uint32_t rgb) override;
    uint32_t Background() const override;
    void SetLogoVisible(bool visible) override;
    void HideMessagePanel() override;
    void ClearHelp() override; // also the HelpSink's: the host restarts its help text
    void CloseMainWindow() override;

    // HelpSink: one line of the host's help text, added to the help window's memo.
    void AppendHelpLine(const std::string& line) override;

    // TimerService: Timer1, Timer_con and Timer_descon as single-shot-free repeating timers whose
    // ticks go to the core.
    void StartTimer(TimerId id, std::chrono::milliseconds interval) override;
    void StopTimer(TimerId id) override;

    // TransferPanel: Panel3 with lb_msg_txrx and Gauge1 while a transfer runs.
    void ShowTransfer(const std::string& message) override;
    void SetGauge(uint64_t value, uint64_t maximum) override;
    void HideTransfer() override;

    // MessagePanel: pn_msg while command 6 receives its files and prepares the report.
    void ShowMessage(const std::string& text) override;
    void HideMessage() override;

public slots:
    void ConexaoClick();
    void ParametrosClick();
    void PrintscreenClick();
    void SairClick();
    void AjudaClick();
    void bt_cancelaClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Zoom and copy keys pressed anywhere in this window are taken before a field sees them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildScreenArea();
    void BuildMessagePanels();
    void BuildStatusBar();
    void FormCreate(std::string exeDir);
    void LoadLogo(const StartupSettings& settings);
    void CentreOnScreen();
    QAction* Action(MenuItem item) const;
    // What lies over the screen (logo, message panels, ed_tx) follows the cells.
    void PlaceOverScreen(const CellGrid& grid);
    void TrackOverScreen(QWidget* widget, QRect base, int fontPixels = 0);
    QSize WindowSizeFor(int zoom) const;
    void RememberZoom();
    // Ctrl+C over the screen: the selected cells' text to the clipboard.
    void CopySelection();
    void BuildTimers();

    std::unique_ptr<TerminalState> state_;
    std::unique_ptr<QtFrontEnd> front_;
    std::unique_ptr<QtKeyboardSeat> keyboardSeat_;
    std::unique_ptr<QtReportSeat> reportSeat_;
    std::unique_ptr<QtGridWindowFactory> gridWindows_;
    std::unique_ptr<ReportOutput> reportOutput_;
    std::unique_ptr<Terminal> terminal_;
    std::array<QTimer*, 3> timers_{};
    TFrmHelp* help_ = nullptr;
    bool ownsHelp_ = false;
    std::unique_ptr<TFrmHelp> ownHelp_;
    TFrmPar* par_ = nullptr;
    TFrmSobre* sobre_ = nullptr;

    TScreenView* view_ = nullptr;
    QLabel* Image1_ = nullptr;
    QLabel* pn_msg_ = nullptr;
    QFrame* Panel3_ = nullptr;
    QProgressBar* Gauge1_ = nullptr;
    QLabel* lb_msg_txrx_ = nullptr;
    QPushButton* bt_cancela_ = nullptr;
    QLineEdit* ed_tx_ = nullptr;
    std::array<QLabel*, 4> panels_{};

    // A widget over the screen with its place (and its font's size, 0: none of its own) at 100 %.
    struct OverScreen {
        QWidget* widget;
        QRect base;
        int fontPixels;
    };
    std::vector<OverScreen> overScreen_;
    int zoom_ = 100;

    QAction* Conexao_ = nullptr;
    QAction* Parametros_ = nullptr;
    QAction* Printscreen_ = nullptr;
    QAction* Sair_ = nullptr;
    QAction* Ajuda_ = nullptr;
};

} // namespace vaz
