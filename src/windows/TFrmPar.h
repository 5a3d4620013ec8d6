// The parameters dialog: edits the profile's keys, checks them, writes them and applies the logo.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <string>

#include "station/ParameterEntries.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QWindow;

namespace vaz {

class TFrmKrn;

// Created the first time "Parâmetros" is chosen and kept until the program ends: closing only
// hides it, so the entries keep what the user left in them, also after "Cancela". Not modal.
class TFrmPar : public QMainWindow {
    Q_OBJECT
public:
    // The profile is the one in the main window's program directory.
    explicit TFrmPar(TFrmKrn& main);

    // What the entries hold now, as the profile would get it.
    ParameterEntries Entries() const;

public slots:
    void AtualizaClick();
    void CancelaClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenu();
    void BuildPanel();
    QLineEdit* AddEntry(const char* name, const char* label, QPoint at, int width);
    void AddLabel(const char* text, QPoint at, int width, bool bold = false);
    void FormCreate();
    void FormActivate();
    bool ActivatedFromAnotherWindow() const;
    void Fill(const ParameterEntries& e);
    void FillPrinters(const QString& configured);
    void ShowFailure(const ParameterFailure& failure);
    void ShowBox(BoxKind kind, const std::string& text, const std::string& title);
    bool Save(const ParameterEntries& e);
    void ApplyToMainWindow(const ParameterEntries& e);
    QWidget* EntryFor(ParameterFocus focus) const;

    TFrmKrn& main_;
    std::string iniPath_;
    // The program's focus window as last announced. Qt announces a new one only after the
    // activation it causes, so while the dialog handles its activation this is the window the
    // activation comes from (null: another application, or a window since closed).
    QPointer<QWindow> lastFocusWindow_;

    QFrame* Panel1_ = nullptr;
    QLineEdit* ed_host_ = nullptr;
    QLineEdit* me_porta_ = nullptr;
    QLineEdit* Ed_identif_ = nullptr;
    QLineEdit* me_timeout_ = nullptr;
    QLineEdit* ed_copia_ = nullptr;
    QComboBox* cb_impres_ = nullptr;
    QCheckBox* CheckBox1_ = nullptr;
    QCheckBox* CheckBox2_ = nullptr;
    QLineEdit* me_logobmp_ = nullptr;
    QLineEdit* me_linha_ = nullptr;
    QLineEdit* me_coluna_ = nullptr;
    QLineEdit* me_altura_ = nullptr;
    QLineEdit* me_largura_ = nullptr;
    QComboBox* ComboBox1_ = nullptr;
};

} // namespace vaz
