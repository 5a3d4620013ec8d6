// Tests of the parameters dialog with real widgets offscreen, a real CUPS scheduler for the printer
// list and a real profile file; boxes go to a recorder. Also the case-insensitive file look-up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "station/FindFileIgnoringCase.h"
#include "support/CupsFixture.h"
#include "support/RecordingFrontEnd.h"
#include "windows/TFrmKrn.h"
#include "windows/TFrmPar.h"
#include "support/CaseName.h"

namespace vaz {
namespace {

using test::PrintTo;

constexpr QRgb kPetroleo = qRgb(0, 128, 128);

std::string Utf8(const QString& s) {
    return s.toStdString();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteLogo(const QString& path) {
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(qRgb(200, 0, 0));
    return logo.save(path, "BMP");
}

// A profile that passes every check.
const char* const kValidProfile = "[Parametros]\r\n"
                                  "Host=127.0.0.1\r\n"
                                  "Porta=600\r\n"
                                  "Timeout=30\r\n"
                                  "Copia=2\r\n"
                                  "TeclaEsc=1\r\n"
                                  "TeclaMais=0\r\n"
                                  "CorTela=8\r\n";

// One scheduler for the whole suite, with queues created out of order and in mixed case.
class ParamsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cups_ = new test::CupsFixture();
        for (const char* queue : {"Zebra", "laser", "Matricial", "alfa"})
            cups_->AddRawQueue(queue);
    }
    static void TearDownTestSuite() {
        delete cups_;
        cups_ = nullptr;
    }

    // The program directory is also the current directory, where relative logo names are found.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(WriteLogo(dir_.filePath(QStringLiteral("logo.bmp"))));
        ASSERT_TRUE(WriteLogo(dir_.filePath(QStringLiteral("kvlogo.bmp")))); // the default logo
        oldCurrent_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        qApp->setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { QDir::setCurrent(oldCurrent_); }

    QString IniPath() const { return dir_.filePath(QStringLiteral("vazavovu.ini")); }

    // The main window over the given profile, with the dialog opened from its menu.
    TFrmPar* Open(const std::string& profile = kValidProfile) {
        EXPECT_TRUE(WriteFile(IniPath(), QByteArray::fromStdString(profile)));
        main_ = std::make_unique<TFrmKrn>(Utf8(dir_.path()), &boxes_);
        boxes_.boxes.clear();
        main_->ParametrosClick();
        return main_->FrmPar();
    }

    template <typename T> T* Child(const char* name) {
        T* child = main_->FrmPar()->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(name); }
    void Set(const char* name, const char* utf8) { Edit(name)->setText(QString::fromUtf8(utf8)); }
    std::string Focused() {
        QWidget* w = main_->FrmPar()->focusWidget();
        return w == nullptr ? "" : Utf8(w->objectName());
    }

    static test::CupsFixture* cups_;
    QTemporaryDir dir_;
    QString oldCurrent_;
    test::RecordingFrontEnd boxes_;
    std::unique_ptr<TFrmKrn> main_;
};

test::CupsFixture* ParamsDialogTest::cups_ = nullptr;

// Typing goes through the entry's own key handling, so its limits apply.
void Type(QLineEdit& edit, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &press);
    }
}

TEST_F(ParamsDialogTest, WindowHasItsCaptionMenuAndColourList) {
    TFrmPar* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Utf8(dlg->windowTitle()), "Manutenção dos Parametros");
    EXPECT_EQ(dlg->size(), QSize(482, 417));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(Child<QFrame>("Panel1")->palette().color(QPalette::Window).rgb() & 0xFFFFFF,
              qRgb(136, 196, 255) & 0xFFFFFF);

    const QList<QAction*> items = dlg->menuBar()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(Utf8(items[0]->text()), "Atualiza");
    EXPECT_EQ(Utf8(items[1]->text()), "Cancela");

    auto* colours = Child<QComboBox>("ComboBox1");
    EXPECT_FALSE(colours->isEditable());
    const char* names[] = {"Preto", "Branco",   "Verde",    "Marrom", "Oliva",
                           "Azul",  "Vermelho", "Petroleo", "Amarelo"};
    ASSERT_EQ(colours->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Utf8(colours->itemText(i)), names[i]) << i;
    EXPECT_EQ(Focused(), "ed_host");
}

struct FillCase {
    const char* name;
    const char* profile;
    std::vector<std::pair<const char*, const char*>> entries; // entry name, text shown
    bool esc, mais;
    const char* colour; // the colour list's text; "" when nothing is selected
};

class ParamsDialogFill : public ParamsDialogTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ParamsDialogFill, EntriesShowTheProfile) {
    const FillCase& c = GetParam();
    Open(c.profile);
    for (const auto& [entry, text] : c.entries)
        EXPECT_EQ(Utf8(Edit(entry)->text()), text) << entry;
    EXPECT_EQ(Child<QCheckBox>("CheckBox1")->isChecked(), c.esc);
    EXPECT_EQ(Child<QCheckBox>("CheckBox2")->isChecked(), c.mais);
    EXPECT_EQ(Utf8(Child<QComboBox>("ComboBox1")->currentText()), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParamsDialogFill,
    ::testing::Values(
        FillCase{"Defaults",
                 "",
                 {{"ed_host", ""},
                  {"me_porta", "600"},
                  {"Ed_identif", ""},
                  {"me_timeout", "10"},
                  {"ed_copia", "1"},
                  {"me_logobmp", "KVLOGO.BMP"},
                  {"me_linha", "45"},
                  {"me_coluna", "160"},
                  {"me_altura", "292"},
                  {"me_largura", "325"}},
                 false,
                 false,
                 "Petroleo"},
        FillCase{"Written",
                 "[parametros]\r\nhost=servidor.local\r\nPorta=7000\r\nIdentificacao=Loja S\xE3o Jo\xE3o\r\n"
                 "Timeout=120\r\nCopia=b\r\nTeclaEsc=0\r\nTeclaMais=1\r\nLogoBmp=marca.bmp\r\n"
                 "LogoLinha=1\r\nLogoColuna=2\r\nLogoAltura=3\r\nLogoLargura=4\r\nCorTela=0\r\n",
                 {{"ed_host", "servidor.local"},
                  {"me_porta", "7000"},
                  {"Ed_identif", "Loja São João"},
                  {"me_timeout", "120"},
                  {"ed_copia", "B"},
                  {"me_logobmp", "MARCA.BMP"},
                  {"me_linha", "1"},
                  {"me_coluna", "2"},
                  {"me_altura", "3"},
                  {"me_largura", "4"}},
                 false,
                 true,
                 "Preto"},
        FillCase{"UnknownColourSelectsNothing", "[Parametros]\r\nCorTela=12\r\n", {}, false, false, ""},
        FillCase{"BadNumbersReadAsDefaults",
                 "[Parametros]\r\nPorta=abc\r\nTimeout=\r\nTeclaEsc=yes\r\nTeclaMais=2\r\n",
                 {{"me_porta", "600"}, {"me_timeout", "10"}},
                 false,
                 true,
                 "Petroleo"}),
    [](const auto& info) { return info.param.name; });

struct CheckCase {
    const char* name;
    std::function<void(TFrmPar&)> edit; // applied to the valid entries
    const char* message;
    BoxKind kind;
    const char* title;
    const char* focus; // "" : the focus stays where it was (in me_linha)
};

class ParamsDialogCheck : public ParamsDialogTest, public ::testing::WithParamInterface<CheckCase> {};

auto SetEntry(const char* entry, const char* text) {
    return [=](TFrmPar& d) {
        d.findChild<QLineEdit*>(QString::fromUtf8(entry))->setText(QString::fromUtf8(text));
    };
}

TEST_P(ParamsDialogCheck, FirstFailingCheckIsShownAndNothingIsWritten) {
    const CheckCase& c = GetParam();
    TFrmPar* dlg = Open();
    const QByteArray before = ReadFile(IniPath());
    Edit("me_linha")->setFocus();
    c.edit(*dlg);

    dlg->AtualizaClick();

    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, c.message);
    EXPECT_EQ(boxes_.boxes[0].kind, c.kind);
    const auto failure = dlg->Entries().Check();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->title, c.title);
    EXPECT_EQ(Focused(), *c.focus != '\0' ? c.focus : "me_linha");
    EXPECT_EQ(ReadFile(IniPath()), before);
    EXPECT_TRUE(dlg->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParamsDialogCheck,
    ::testing::Values(
        CheckCase{"EmptyHost", SetEntry("ed_host", ""), "Host desconhecido", BoxKind::Error, "", "ed_host"},
        CheckCase{"BlankHost", SetEntry("ed_host", "   "), "Host desconhecido", BoxKind::Error, "",
                  "ed_host"},
        CheckCase{"HostBeforePort",
                  [](TFrmPar& d) {
                      SetEntry("ed_host", "")(d);
                      SetEntry("me_porta", "0")(d);
                  },
                  "Host desconhecido", BoxKind::Error, "", "ed_host"},
        CheckCase{"EmptyPort", SetEntry("me_porta", ""), "Porta inválida", BoxKind::Error, "", "me_porta"},
        CheckCase{"PortZero", SetEntry("me_porta", "00000"), "Porta inválida", BoxKind::Error, "",
                  "me_porta"},
        CheckCase{"PortBeyond16Bits", SetEntry("me_porta", "65536"), "Porta inválida", BoxKind::Error, "",
                  "me_porta"},
        CheckCase{"EmptyTimeout", SetEntry("me_timeout", ""), "Time-Out inválido", BoxKind::Error, "",
                  "me_timeout"},
        CheckCase{"Timeout9", SetEntry("me_timeout", "9"), "Time-Out inválido", BoxKind::Error, "",
                  "me_timeout"},
        CheckCase{"Timeout181", SetEntry("me_timeout", "181"), "Time-Out inválido", BoxKind::Error, "",
                  "me_timeout"},
        CheckCase{"EmptyCopy", SetEntry("ed_copia", ""), "Número da cópia inválido !!!", BoxKind::Error, "",
                  "ed_copia"},
        CheckCase{"LetterCopy", SetEntry("ed_copia", "A"), "Número da cópia inválido !!!", BoxKind::Error, "",
                  "ed_copia"},
        CheckCase{"NoTransmitKey",
                  [](TFrmPar& d) {
                      d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(false);
                      d.findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->setChecked(false);
                  },
                  "Falta tecla de Tx.", BoxKind::Plain, "Atenção", ""}),
    [](const auto& info) { return info.param.name; });

// Waits until `w` is the program's focus window itself. QTest's wait for an active window also
// counts a window whose dialog has the focus, which is not enough here.
bool WaitForFocusWindow(QWidget& w) {
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w.windowHandle(); });
}

// Closes the next modal box as the user would, with its OK button, and keeps its text.
void CloseNextBox(std::string& text) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, &text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        text = Utf8(box->text());
        timer->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start(10);
}

// With the real box, closing it activates the dialog again (the window manager does that on a
// desktop); the focus must still end in the entry the check named, or stay where it was.
TEST_F(ParamsDialogTest, FocusEndsInTheNamedEntryAfterTheRealBoxCloses) {
    struct Case {
        const char* entry; // emptied, or "" to uncheck both transmit keys
        const char* message;
        const char* focus;
    };
    const Case cases[] = {
        {"ed_host", "Host desconhecido", "ed_host"},
        {"me_porta", "Porta inválida", "me_porta"},
        {"me_timeout", "Time-Out inválido", "me_timeout"},
        {"ed_copia", "Número da cópia inválido !!!", "ed_copia"},
        {"", "Falta tecla de Tx.", "me_linha"},
    };
    TFrmPar* dlg = Open();
    main_->Front().SetBoxSink(nullptr);
    const ParameterEntries valid = dlg->Entries();
    for (const Case& c : cases) {
        Set("ed_host", valid.Host.c_str());
        Set("me_porta", valid.Porta.c_str());
        Set("me_timeout", valid.Timeout.c_str());
        Set("ed_copia", valid.Copia.c_str());
        Child<QCheckBox>("CheckBox1")->setChecked(true);
        if (*c.entry != '\0') {
            Set(c.entry, "");
        } else {
            Child<QCheckBox>("CheckBox1")->setChecked(false);
            Child<QCheckBox>("CheckBox2")->setChecked(false);
        }
        Edit("me_linha")->setFocus();
        std::string shown;
        CloseNextBox(shown);
        dlg->AtualizaClick();
        EXPECT_EQ(shown, c.message);
        // The window manager activates the dialog again.
        dlg->activateWindow();
        ASSERT_TRUE(WaitForFocusWindow(*dlg));
        EXPECT_EQ(Focused(), c.focus) << c.message;
    }
}

// Coming to the dialog from another window of the program starts in the host entry; coming back
// from another application leaves the focus where the user left it.
TEST_F(ParamsDialogTest, ActivationFromAnotherWindowOfTheProgramStartsInTheHostEntry) {
    TFrmPar* dlg = Open();
    main_->show();
    ASSERT_TRUE(WaitForFocusWindow(*main_));
    dlg->activateWindow();
    ASSERT_TRUE(WaitForFocusWindow(*dlg));
    EXPECT_EQ(Focused(), "ed_host");

    Edit("me_timeout")->setFocus();
    main_->activateWindow();
    ASSERT_TRUE(WaitForFocusWindow(*main_));
    dlg->activateWindow();
    ASSERT_TRUE(WaitForFocusWindow(*dlg));
    EXPECT_EQ(Focused(), "ed_host");

    Edit("me_timeout")->setFocus();
    {
        // Another application takes the focus: no window of the program has it any more.
        QWidget elsewhere;
        elsewhere.show();
        ASSERT_TRUE(WaitForFocusWindow(elsewhere));
    }
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    dlg->activateWindow();
    ASSERT_TRUE(WaitForFocusWindow(*dlg));
    EXPECT_EQ(Focused(), "me_timeout");
}

struct PassCase {
    const char* name;
    const char* entry;
    const char* text;
    const char* line; // the line the file then holds
};

class ParamsDialogPass : public ParamsDialogTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ParamsDialogPass, BoundaryValuesAreWritten) {
    const PassCase& c = GetParam();
    TFrmPar* dlg = Open();
    Set(c.entry, c.text);
    dlg->AtualizaClick();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_TRUE(ReadFile(IniPath()).contains(c.line)) << ReadFile(IniPath()).toStdString();
    EXPECT_FALSE(dlg->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, ParamsDialogPass,
                         ::testing::Values(PassCase{"Timeout10", "me_timeout", "10", "\r\nTimeout=10\r\n"},
                                           PassCase{"Timeout180", "me_timeout", "180", "\r\nTimeout=180\r\n"},
                                           PassCase{"Port1", "me_porta", "00001", "\r\nPorta=1\r\n"},
                                           PassCase{"Port65535", "me_porta", "65535", "\r\nPorta=65535\r\n"},
                                           PassCase{"Copy0", "ed_copia", "0", "\r\nCopia=0\r\n"},
                                           PassCase{"Copy9", "ed_copia", "9", "\r\nCopia=9\r\n"},
                                           PassCase{"HostName", "ed_host", "localhost",
                                                    "\r\nHost=localhost\r\n"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ParamsDialogTest, ConfirmingRewritesAllKeysInOrderAndKeepsOtherLines) {
    TFrmPar* dlg = Open("; configuracao da loja\r\n[Outra]\r\nHost=nao-mexer\r\n[Parametros]\r\n"
                        "Host=127.0.0.1\r\nExtra=5\r\nTeclaEsc=1\r\n");
    Set("Ed_identif", "Loja São João");
    Set("me_linha", "");
    Set("me_largura", "");
    Child<QComboBox>("ComboBox1")->setCurrentIndex(-1);
    dlg->AtualizaClick();
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;

    // Existing values are replaced in place; missing keys follow in the writing order. An empty
    // place or size entry writes its default, and no colour selected writes -1.
    const QByteArray expected = "; configuracao da loja\r\n[Outra]\r\nHost=nao-mexer\r\n[Parametros]\r\n"
                                "Host=127.0.0.1\r\nExtra=5\r\nTeclaEsc=1\r\n"
                                "Identificacao=Loja S\xE3o Jo\xE3o\r\nPorta=600\r\nTimeout=10\r\nCopia=1\r\n"
                                "TeclaMais=0\r\nLogoBmp=KVLOGO.BMP\r\nLogoLinha=45\r\nLogoColuna=160\r\n"
                                "LogoAltura=292\r\nLogoLargura=325\r\nCorTela=-1\r\nImpressora=\r\n";
    EXPECT_EQ(ReadFile(IniPath()).toStdString(), expected.toStdString());
    EXPECT_EQ(Edit("me_linha")->text(), QStringLiteral("45")) << "the entry shows what was written";
}

TEST_F(ParamsDialogTest, ConfirmingWritesAllFourteenKeysIntoANewFile) {
    TFrmPar* dlg = Open("");
    ASSERT_TRUE(QFile::remove(IniPath()));
    Set("ed_host", "127.0.0.1");
    Child<QCheckBox>("CheckBox2")->setChecked(true);
    dlg->AtualizaClick();
    ASSERT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(ReadFile(IniPath()).toStdString(),
              "[Parametros]\r\nHost=127.0.0.1\r\nIdentificacao=\r\nPorta=600\r\nTimeout=10\r\nCopia=1\r\n"
              "TeclaEsc=0\r\nTeclaMais=1\r\nLogoBmp=KVLOGO.BMP\r\nLogoLinha=45\r\nLogoColuna=160\r\n"
              "LogoAltura=292\r\nLogoLargura=325\r\nCorTela=7\r\nImpressora=\r\n");
}

TEST_F(ParamsDialogTest, ConfirmingAppliesLogoAndColourAtOnce) {
    TFrmPar* dlg = Open(std::string(kValidProfile) + "LogoLinha=20\r\n");
    const uint32_t startColour = main_->State().startup.ScreenColour;
    Set("me_logobmp", "LOGO.BMP");
    Set("me_linha", "7");
    Set("me_coluna", "9");
    Set("me_altura", "30");
    Set("me_largura", "");
    Child<QComboBox>("ComboBox1")->setCurrentIndex(7);
    dlg->AtualizaClick();

    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
    auto* logo = main_->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->geometry(), QRect(9, 7, 325, 30));
    EXPECT_FALSE(logo->pixmap().isNull()) << "LOGO.BMP finds logo.bmp";
    EXPECT_EQ(main_->Background(), kPetroleo & 0xFFFFFF);
    EXPECT_EQ(main_->State().startup.ScreenColour, startColour)
        << "the start-up colour stays for the next connect";
    EXPECT_TRUE(ReadFile(IniPath()).contains("\r\nCorTela=7\r\n"));

    // No colour selected paints white.
    main_->ParametrosClick();
    Child<QComboBox>("ComboBox1")->setCurrentIndex(-1);
    dlg->AtualizaClick();
    EXPECT_EQ(main_->Background(), 0xFFFFFFu);
}

TEST_F(ParamsDialogTest, UpperCaseLogoNameStillLoadsAtTheNextStart) {
    ASSERT_TRUE(WriteLogo(dir_.filePath(QStringLiteral("kvlogo.bmp"))));
    TFrmPar* dlg = Open(std::string(kValidProfile) + "LogoBmp=kvlogo.bmp\r\n");
    ASSERT_EQ(Edit("me_logobmp")->text(), QStringLiteral("KVLOGO.BMP"));
    dlg->AtualizaClick();
    ASSERT_TRUE(ReadFile(IniPath()).contains("\r\nLogoBmp=KVLOGO.BMP\r\n"));

    main_.reset();
    TFrmKrn again(Utf8(dir_.path()), &boxes_);
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
    EXPECT_FALSE(again.findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
}

TEST_F(ParamsDialogTest, LogoThatCannotBeLoadedIsReportedAndTheSettingsStay) {
    TFrmPar* dlg = Open();
    Set("me_logobmp", "FALTA.BMP");
    dlg->AtualizaClick();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Não foi possível carregar a imagem \"FALTA.BMP\"\r", 0), 0u);
    EXPECT_TRUE(main_->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
    EXPECT_TRUE(ReadFile(IniPath()).contains("\r\nLogoBmp=FALTA.BMP\r\n"));
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ParamsDialogTest, ProfileThatCannotBeWrittenIsReportedAndTheDialogStays) {
    TFrmPar* dlg = Open();
    ASSERT_TRUE(QFile::remove(IniPath()));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("vazavovu.ini")));
    const uint32_t before = main_->Background();
    dlg->AtualizaClick();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].kind, BoxKind::Error);
    EXPECT_NE(boxes_.boxes[0].text.find("vazavovu.ini"), std::string::npos) << boxes_.boxes[0].text;
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(main_->Background(), before) << "nothing is applied that the file does not hold";
}

struct PrinterCase {
    const char* name;
    const char* configured;
    const char* shown;
};

class ParamsDialogPrinter : public ParamsDialogTest, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(ParamsDialogPrinter, InstalledPrintersAreListedSortedAndOnlyAnExactNameIsSelected) {
    const PrinterCase& c = GetParam();
    TFrmPar* dlg = Open(std::string(kValidProfile) + "Impressora=" + c.configured + "\r\n");
    auto* printers = Child<QComboBox>("cb_impres");
    QStringList listed;
    for (int i = 0; i < printers->count(); ++i)
        listed << printers->itemText(i);
    EXPECT_EQ(listed, QStringList({"alfa", "laser", "Matricial", "Zebra"}));
    EXPECT_TRUE(printers->isEditable());
    EXPECT_EQ(Utf8(printers->currentText()), c.shown);

    dlg->AtualizaClick();
    EXPECT_TRUE(ReadFile(IniPath()).contains(QByteArray("\r\nImpressora=") + c.shown + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, ParamsDialogPrinter,
                         ::testing::Values(PrinterCase{"Installed", "Matricial", "Matricial"},
                                           PrinterCase{"OtherCase", "matricial", ""},
                                           PrinterCase{"NoLongerInstalled", "Antiga", ""},
                                           PrinterCase{"NoneConfigured", "", ""}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ParamsDialogTest, TypedPrinterNameIsWrittenAsTyped) {
    TFrmPar* dlg = Open();
    auto* printers = Child<QComboBox>("cb_impres");
    printers->setEditText(QStringLiteral("Rede Fiscal"));
    dlg->AtualizaClick();
    EXPECT_TRUE(ReadFile(IniPath()).contains("\r\nImpressora=Rede Fiscal\r\n"));
    EXPECT_EQ(printers->count(), 4) << "a typed name does not join the installed ones";
}

TEST_F(ParamsDialogTest, CancelaKeepsTheEditsForTheNextOpening) {
    TFrmPar* dlg = Open();
    const QByteArray before = ReadFile(IniPath());
    Set("ed_host", "10.1.2.3");
    Set("me_porta", "0");
    Child<QCheckBox>("CheckBox2")->setChecked(true);
    Edit("me_timeout")->setFocus();

    dlg->CancelaClick();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ReadFile(IniPath()), before);
    EXPECT_TRUE(boxes_.boxes.empty());

    main_->ParametrosClick();
    EXPECT_EQ(main_->FrmPar(), dlg) << "the same dialog, not a new one";
    EXPECT_EQ(main_->findChildren<TFrmPar*>().size(), 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Utf8(Edit("ed_host")->text()), "10.1.2.3");
    EXPECT_EQ(Utf8(Edit("me_porta")->text()), "0");
    EXPECT_TRUE(Child<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_EQ(Focused(), "ed_host") << "each opening starts in the host entry";
}

struct TypingCase {
    const char* name;
    const char* entry;
    std::string start;
    const char* typed;
    std::string result;
};

class ParamsDialogTyping : public ParamsDialogTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(ParamsDialogTyping, EntriesLimitWhatIsTyped) {
    const TypingCase& c = GetParam();
    Open();
    QLineEdit* edit = Edit(c.entry);
    edit->setText(QString::fromStdString(c.start));
    edit->end(false);
    Type(*edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(Utf8(edit->text()), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParamsDialogTyping,
    ::testing::Values(TypingCase{"PortDigitsOnly", "me_porta", "", "12a-3456", "12345"},
                      TypingCase{"TimeoutThreeDigits", "me_timeout", "", "1800", "180"},
                      TypingCase{"LogoPlaceFourDigits", "me_linha", "", "12345", "1234"},
                      TypingCase{"CopyOneCharUpperCase", "ed_copia", "", "bc", "B"},
                      TypingCase{"LogoUpperCaseTwelve", "me_logobmp", "", "marca.bmp.extra", "MARCA.BMP.EX"},
                      TypingCase{"IdentifThirty", "Ed_identif", "", "0123456789012345678901234567890123",
                                 "012345678901234567890123456789"},
                      TypingCase{"HostOneHundredFifty", "ed_host", std::string(149, 'h'), "xyz",
                                 std::string(149, 'h') + "x"}),
    [](const auto& info) { return info.param.name; });

// A longer value from the file is shown and written back whole: the limit is on typing only.
TEST_F(ParamsDialogTest, LongerValueFromTheFileIsKeptWhole) {
    struct Case {
        const char* key;
        const char* entry;
        std::string value;
    };
    const Case cases[] = {{"Identificacao", "Ed_identif", std::string(50, 'I')}, {"Copia", "ed_copia", "12"}};
    for (const Case& c : cases) {
        const std::string line = std::string(c.key) + "=" + c.value + "\r\n";
        std::string profile = kValidProfile;
        const size_t old = profile.find(std::string("\n") + c.key + "=");
        if (old != std::string::npos) profile.erase(old + 1, profile.find('\n', old + 1) - old);
        TFrmPar* dlg = Open(profile + line);
        EXPECT_EQ(Utf8(Edit(c.entry)->text()), c.value) << c.key;
        Edit(c.entry)->end(false);
        Type(*Edit(c.entry), QStringLiteral("9"));
        EXPECT_EQ(Utf8(Edit(c.entry)->text()), c.value) << c.key << ": it cannot grow";
        dlg->AtualizaClick();
        EXPECT_TRUE(boxes_.boxes.empty()) << c.key;
        EXPECT_TRUE(ReadFile(IniPath()).contains(QByteArray::fromStdString("\r\n" + line))) << c.key;
    }
}

// The look-up the logo uses, on a directory of its own.
TEST(FindFileIgnoringCase, FindsTheNameWhateverItsCase) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = Utf8(tmp.path());
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Logos/sub")));
    for (const char* file :
         {"kvlogo.bmp", "Logos/marca.BMP", "Logos/sub/ação.bmp", "Logos/Dup.bmp", "Logos/dup.bmp"})
        ASSERT_TRUE(WriteFile(tmp.filePath(QString::fromUtf8(file)), "x")) << file;

    struct Case {
        const char* name;
        std::optional<std::string> found; // relative to the directory
    };
    const Case cases[] = {
        {"kvlogo.bmp", "kvlogo.bmp"},
        {"KVLOGO.BMP", "kvlogo.bmp"},
        {"KvLogo.Bmp", "kvlogo.bmp"},
        {"LOGOS/MARCA.BMP", "Logos/marca.BMP"},
        {"logos/sub/AÇÃO.BMP", "Logos/sub/ação.bmp"},
        {"LOGOS/DUP.BMP", "Logos/Dup.bmp"}, // the first in byte order
        {"logos/dup.bmp", "Logos/dup.bmp"},
        {"KVLOGO.BMP.OLD", std::nullopt},
        {"kvlogo", std::nullopt},
        {"NADA/kvlogo.bmp", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = FindFileIgnoringCase(root, c.name);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(*found, root + "/" + *c.found) << c.name;
        }
    }

    // An absolute name ignores the directory, and upper case reaches into its folders too.
    const std::string upper = Utf8(tmp.path().toUpper()) + "/KVLOGO.BMP";
    const auto absolute = FindFileIgnoringCase("/nowhere", upper);
    ASSERT_TRUE(absolute.has_value()) << upper;
    EXPECT_EQ(QFileInfo(QString::fromStdString(*absolute)).canonicalFilePath(),
              QFileInfo(tmp.filePath(QStringLiteral("kvlogo.bmp"))).canonicalFilePath());
}

// With no directory, a relative name is found in the current one.
TEST(FindFileIgnoringCase, EmptyDirectoryMeansTheCurrentOne) {
    QTemporaryDir tmp;
    ASSERT_TRUE(WriteFile(tmp.filePath(QStringLiteral("kvlogo.bmp")), "x"));
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    const auto found = FindFileIgnoringCase("", "KVLOGO.BMP");
    QDir::setCurrent(old);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, "kvlogo.bmp");
}

} // namespace
} // namespace vaz
