// The parameters dialog: edits the profile's keys, checks them, writes them and applies the logo.
#include "windows/TFrmPar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <vector>

#include "base/Cp1252.h"
#include "station/ProfileFile.h"
#include "station/Settings.h"
#include "services/RAWPrinting.h"
#include "windows/QtFrontEnd.h"
#include "windows/TFrmKrn.h"
#include "windows/TypingLimit.h"

namespace vaz {
namespace {

constexpr int kWidth = 482;
constexpr int kHeight = 417;
constexpr int kFontPixels = 11;
constexpr QRgb kPanelColour = qRgb(136, 196, 255);
constexpr int kLabelX = 16;
constexpr int kEntryX = 140;
constexpr int kSecondLabelX = 226;
constexpr int kSecondEntryX = 290;
constexpr int kRowHeight = 21;

QString Qs(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString FromProfile(const std::string& cp1252) {
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

std::string ToProfile(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

void Limit(QLineEdit& edit, int maxLength, TypingLimit::Chars chars = TypingLimit::Chars::Any,
           bool upperCase = false) {
    new TypingLimit(edit, maxLength, chars, upperCase); // owned by the entry
}

} // namespace

TFrmPar::TFrmPar(TFrmKrn& main) : QMainWindow(&main, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("FrmPar"));
    setWindowTitle(Qs("Manutenção dos Parametros"));
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont dialogFont = font();
    dialogFont.setPixelSize(kFontPixels);
    setFont(dialogFont);
    BuildMenu();
    BuildPanel();
    resize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
    lastFocusWindow_ = QGuiApplication::focusWindow();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { lastFocusWindow_ = w; });
}

void TFrmPar::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The two items are the dialog's buttons: commands in the bar, not drop-down menus.
    QAction* atualiza = bar->addAction(Qs("Atualiza"));
    atualiza->setObjectName(QStringLiteral("Atualiza"));
    connect(atualiza, &QAction::triggered, this, &TFrmPar::AtualizaClick);
    QAction* cancela = bar->addAction(Qs("Cancela"));
    cancela->setObjectName(QStringLiteral("Cancela"));
    connect(cancela, &QAction::triggered, this, &TFrmPar::CancelaClick);
}

void TFrmPar::AddLabel(const char* text, QPoint at, int width, bool bold) {
    auto* label = new QLabel(Qs(text), Panel1_);
    label->setGeometry(at.x(), at.y(), width, kRowHeight);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
}

QLineEdit* TFrmPar::AddEntry(const char* name, const char* label, QPoint at, int width) {
    const bool second = at.x() == kSecondEntryX;
    AddLabel(label, QPoint(second ? kSecondLabelX : kLabelX, at.y()), second ? 60 : 120);
    auto* edit = new QLineEdit(Panel1_);
    edit->setObjectName(Qs(name));
    edit->setGeometry(at.x(), at.y(), width, kRowHeight);
    return edit;
}

void TFrmPar::BuildPanel() {
    Panel1_ = new QFrame(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    QPalette p = Panel1_->palette();
    p.setColor(QPalette::Window, QColor(kPanelColour));
    Panel1_->setPalette(p);
    Panel1_->setAutoFillBackground(true);
    setCentralWidget(Panel1_);

    using Chars = TypingLimit::Chars;
    ed_host_ = AddEntry("ed_host", "Host:", {kEntryX, 16}, 320);
    Limit(*ed_host_, 150);
    me_porta_ = AddEntry("me_porta", "Porta: ", {kEntryX, 44}, 60);
    Limit(*me_porta_, 5, Chars::Digits);
    Ed_identif_ = AddEntry("Ed_identif", "Identif.:", {kEntryX, 72}, 250);
    Limit(*Ed_identif_, 30);
    me_timeout_ = AddEntry("me_timeout", "Time-Out:", {kEntryX, 100}, 40);
    Limit(*me_timeout_, 3, Chars::Digits);
    ed_copia_ = AddEntry("ed_copia", "Cópia:", {kEntryX, 128}, 24);
    Limit(*ed_copia_, 1, Chars::Any, true);

    AddLabel("Nome da impressora:", {kLabelX, 156}, 120);
    cb_impres_ = new QComboBox(Panel1_);
    cb_impres_->setObjectName(QStringLiteral("cb_impres"));
    cb_impres_->setEditable(true);
    // A typed name stays typed; it does not join the list of installed printers.
    cb_impres_->setInsertPolicy(QComboBox::NoInsert);
    cb_impres_->setGeometry(kEntryX, 156, 250, kRowHeight);

    AddLabel("Teclas de Tx:", {kLabelX, 188}, 120);
    CheckBox1_ = new QCheckBox(Qs("ESC"), Panel1_);
    CheckBox1_->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1_->setGeometry(kEntryX, 188, 70, kRowHeight);
    CheckBox2_ = new QCheckBox(Qs("MAIS <+>"), Panel1_);
    CheckBox2_->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2_->setGeometry(kEntryX + 80, 188, 90, kRowHeight);

    AddLabel("Definições do LOGOTIPO", {kLabelX, 226}, 250, true);
    me_logobmp_ = AddEntry("me_logobmp", "Arq. Logotipo:", {kEntryX, 252}, 120);
    Limit(*me_logobmp_, 12, Chars::Any, true);
    me_linha_ = AddEntry("me_linha", "Linha:", {kEntryX, 280}, 50);
    me_coluna_ = AddEntry("me_coluna", "Coluna:", {kSecondEntryX, 280}, 50);
    me_altura_ = AddEntry("me_altura", "Altura:", {kEntryX, 308}, 50);
    me_largura_ = AddEntry("me_largura", "Largura:", {kSecondEntryX, 308}, 50);
    for (QLineEdit* e : {me_linha_, me_coluna_, me_altura_, me_largura_})
        Limit(*e, 4, Chars::Digits);

    AddLabel("Cor da tela: ", {kLabelX, 346}, 120);
    ComboBox1_ = new QComboBox(Panel1_);
    ComboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1_->setGeometry(kEntryX, 346, 150, kRowHeight);
    for (const ColourEntry& colour : kColourTable)
        ComboBox1_->addItem(Qs(colour.Name));
}

// Runs once: the entries show the profile as it is at the first opening.
void TFrmPar::FormCreate() {
    iniPath_ = main_.State().startup.ExeDir + kProfileName;
    const ParameterEntries entries = ParameterEntries::Read(ProfileFile(iniPath_));
    Fill(entries);
    FillPrinters(FromProfile(entries.Impressora));
}

void TFrmPar::Fill(const ParameterEntries& e) {
    const std::pair<QLineEdit*, const std::string*> texts[] = {
        {ed_host_, &e.Host},         {me_porta_, &e.Porta},       {Ed_identif_, &e.Identificacao},
        {me_timeout_, &e.Timeout},   {me_logobmp_, &e.LogoBmp},   {me_linha_, &e.LogoLinha},
        {me_coluna_, &e.LogoColuna}, {me_altura_, &e.LogoAltura}, {me_largura_, &e.LogoLargura},
        {ed_copia_, &e.Copia}};
    // Values as stored, also longer than the entry lets the user type: confirming writes them back.
    for (const auto& [edit, text] : texts)
        TypingLimit::SetText(*edit, FromProfile(*text));
    CheckBox1_->setChecked(e.TeclaEsc);
    CheckBox2_->setChecked(e.TeclaMais);
    // An index outside the list selects nothing.
    ComboBox1_->setCurrentIndex(e.CorTela >= 0 && e.CorTela < ComboBox1_->count() ? e.CorTela : -1);
}

// The installed printers, sorted as the list always showed them; the configured one is selected
// only when its name matches exactly, so a printer since removed shows as an empty entry.
void TFrmPar::FillPrinters(const QString& configured) {
    QStringList names;
    for (const std::string& name : RAWPrinting().GetPrinterList())
        names << QString::fromStdString(name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    cb_impres_->clear();
    cb_impres_->addItems(names);
    cb_impres_->setCurrentIndex(-1);
    cb_impres_->setEditText(QString());
    const int match = names.indexOf(configured);
    if (match >= 0) cb_impres_->setCurrentIndex(match);
}

void TFrmPar::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormActivate();
}

// Each time the user comes to the dialog from another window of the program, the host entry
// takes the focus. Coming back from another application, or from a box the dialog showed, the
// focus stays where it was (Qt gives it back to the dialog's focus widget): the next key must not
// overwrite the host name, nor miss the entry a failed check named.
void TFrmPar::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && ActivatedFromAnotherWindow())
        FormActivate();
}

bool TFrmPar::ActivatedFromAnotherWindow() const {
    const QWindow* own = windowHandle();
    const QWindow* from = lastFocusWindow_.data();
    if (from == nullptr || own == nullptr || from == own) return false;
    for (const QWindow* w = from->transientParent(); w != nullptr; w = w->transientParent())
        if (w == own) return false; // one of the dialog's own boxes
    return true;
}

void TFrmPar::FormActivate() {
    ed_host_->setFocus(Qt::OtherFocusReason);
    ed_host_->selectAll();
}

ParameterEntries TFrmPar::Entries() const {
    ParameterEntries e;
    e.Host = ToProfile(ed_host_->text());
    e.Porta = ToProfile(me_porta_->text());
    e.Identificacao = ToProfile(Ed_identif_->text());
    e.Timeout = ToProfile(me_timeout_->text());
    e.Copia = ToProfile(ed_copia_->text());
    e.TeclaEsc = CheckBox1_->isChecked();
    e.TeclaMais = CheckBox2_->isChecked();
    e.LogoBmp = ToProfile(me_logobmp_->text());
    e.LogoLinha = ToProfile(me_linha_->text());
    e.LogoColuna = ToProfile(me_coluna_->text());
    e.LogoAltura = ToProfile(me_altura_->text());
    e.LogoLargura = ToProfile(me_largura_->text());
    e.CorTela = ComboBox1_->currentIndex();
    e.Impressora = ToProfile(cb_impres_->currentText());
    return e;
}

void TFrmPar::AtualizaClick() {
    const ParameterEntries entries = Entries();
    if (const auto failure = entries.Check()) {
        ShowFailure(*failure);
        return;
    }
    if (!Save(entries)) return;
    ApplyToMainWindow(entries);
    close();
}

void TFrmPar::CancelaClick() {
    close();
}

QWidget* TFrmPar::EntryFor(ParameterFocus focus) const {
    switch (focus) {
    case ParameterFocus::Host:
        return ed_host_;
    case ParameterFocus::Porta:
        return me_porta_;
    case ParameterFocus::Timeout:
        return me_timeout_;
    case ParameterFocus::Copia:
        return ed_copia_;
    case ParameterFocus::None:
        break;
    }
    return nullptr;
}

// The focus goes to the entry the check named once the box is closed. The dialog is usually not
// active yet at that moment (the window manager activates it again a little later): the entry
// becomes the dialog's focus widget, which the activation then gives the focus to.
void TFrmPar::ShowFailure(const ParameterFailure& failure) {
    ShowBox(failure.kind, failure.message, failure.title);
    QWidget* target = EntryFor(failure.focus);
    if (target == nullptr) return;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
}

// Boxes go where the main window sends its own (a test's recorder), else to a box over the dialog.
void TFrmPar::ShowBox(BoxKind kind, const std::string& text, const std::string& title) {
    if (FrontEnd* sink = main_.Front().BoxSink()) {
        sink->ShowBox(kind, text);
        return;
    }
    const QString caption = title.empty() ? QtFrontEnd::BoxTitle(kind, this) : QString::fromStdString(title);
    QMessageBox box(QtFrontEnd::BoxIcon(kind), caption, QtFrontEnd::BoxText(text), QMessageBox::Ok, this);
    box.exec();
}

// A profile that cannot be written is reported and the dialog stays open, so no typed value is
// lost and nothing is applied that the file does not hold.
bool TFrmPar::Save(const ParameterEntries& e) {
    try {
        ProfileFile ini(iniPath_);
        e.Write(ini);
        ini.Flush();
        return true;
    } catch (const std::exception& error) {
        ShowBox(BoxKind::Error, error.what(), "");
        return false;
    }
}

void TFrmPar::ApplyToMainWindow(const ParameterEntries& e) {
    // The entries show what was written: an empty place or size entry stood for its default.
    TypingLimit::SetText(*me_linha_, QString::number(e.LogoLinhaValue()));
    TypingLimit::SetText(*me_coluna_, QString::number(e.LogoColunaValue()));
    TypingLimit::SetText(*me_altura_, QString::number(e.LogoAlturaValue()));
    TypingLimit::SetText(*me_largura_, QString::number(e.LogoLarguraValue()));
    main_.ApplyLogo(e.LogoBmp, e.LogoLinhaValue(), e.LogoColunaValue(), e.LogoAlturaValue(),
                    e.LogoLarguraValue());
    main_.SetBackground(e.Colour());
}

} // namespace vaz
